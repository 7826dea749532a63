// Methods and members of a script object in a loop: 5 x 10^6 rounds over a vector's x, y and z and its
// Len method.
CVector g_v;

float main() {
  float total = 0.0;
  int i;
  for (i = 0; i < 5000000; i++) {
    g_v.x = float(i % 256) * 0.5;
    g_v.y = g_v.x + 1.0;
    g_v.z = g_v.y - g_v.x * 0.25;
    total += g_v.Len() * 0.001;
  }
  return total;
}
