// 10^6 calls of a native method (the string class's Length).
int main() {
  string s = "hello";
  int n = 0;
  int i;
  for (i = 0; i < 1000000; i++) {
    n += s.Length();
  }
  return n;
}
