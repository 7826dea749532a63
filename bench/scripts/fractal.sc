// Nested float loops with comparisons and an early exit: an escape-time fractal over a 200x200 grid
// with up to 100 steps per point, drawn 5 times.
int main() {
  int inside = 0;
  int pass;
  for (pass = 0; pass < 5; pass++) {
    int py;
    for (py = 0; py < 200; py++) {
      float ci = float(py) * 0.01 - 1.0;
      int px;
      for (px = 0; px < 200; px++) {
        float cr = float(px) * 0.015 - 2.0;
        float zr = 0.0;
        float zi = 0.0;
        int n;
        for (n = 0; n < 100; n++) {
          float zr2 = zr * zr;
          float zi2 = zi * zi;
          if (zr2 + zi2 > 4.0) break;
          zi = 2.0 * zr * zi + ci;
          zr = zr2 - zi2 + cr;
        }
        if (n == 100) inside++;
      }
    }
  }
  return inside;
}
