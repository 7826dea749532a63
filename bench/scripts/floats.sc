// Float arithmetic in a loop: 10^7 steps.
float main() {
  float x = 0.0;
  float y = 1.0;
  int i;
  for (i = 0; i < 10000000; i++) {
    x = x * 0.999 + 1.5 / (1.0 + y);
    y = y + 0.25;
  }
  return x;
}
