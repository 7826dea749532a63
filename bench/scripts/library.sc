// The script that scripts/crosscall.sc is compiled on top of.
int Combine(int a, int b) { return (a + b) & 1023; }
