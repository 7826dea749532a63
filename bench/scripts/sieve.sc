// Reading and writing an int array by index: a prime sieve over 10^6 entries, repeated 10 times.
int[1000000] g_composite;

int main() {
  int primes = 0;
  int round;
  for (round = 0; round < 10; round++) {
    int i;
    for (i = 0; i < 1000000; i++) g_composite[i] = 0;
    primes = 0;
    for (i = 2; i < 1000000; i++) {
      if (g_composite[i] == 0) {
        primes++;
        int j;
        for (j = i + i; j < 1000000; j += i) g_composite[j] = 1;
      }
    }
  }
  return primes;
}
