// 10^6 calls of a function that another script (scripts/library.sc) defines, found by its name.
int main() {
  int acc = 0;
  int i;
  for (i = 0; i < 1000000; i++) {
    acc = Combine(acc, i);
  }
  return acc;
}
