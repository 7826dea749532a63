int g = 0x10;
float f = -1.5e3;
string s = "a\tb\101";
int[4] table;

int fib(int n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}
