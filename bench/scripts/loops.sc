// Nested integer loops: 10^8 inner steps.
int main() {
  int acc = 0;
  int i;
  int j;
  for (i = 0; i < 10000; i++) {
    for (j = 0; j < 10000; j++) {
      acc ^= j;
    }
  }
  return acc;
}
