// Building and comparing strings: 12,000 rounds per run (the pool holds 65,536 strings and is
// collected between runs, as between frames); the runner repeats the run 50 times.
int main() {
  int count = 0;
  int i;
  for (i = 0; i < 12000; i++) {
    string s = "item" + string(i % 100);
    string t = "item" + string(i % 50);
    if (s == t) count++;
    if (s < t) count += 2;
  }
  return count;
}
