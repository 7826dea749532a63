// Global int and float arrays read and written inside small functions that a hot loop calls:
// 10^7 calls.
int[1024] g_counts;
float[1024] g_weights;

void Record(int k, float w) {
  g_counts[k] += 1;
  g_weights[k] = g_weights[k] * 0.5 + w;
}

int CountOf(int k) { return g_counts[k]; }

int main() {
  int total = 0;
  int i;
  for (i = 0; i < 5000000; i++) {
    Record(i % 1024, float(i % 8));
    if (CountOf((i * 7) % 1024) > 2000) total++;
  }
  return total + int(g_weights[5]);
}
