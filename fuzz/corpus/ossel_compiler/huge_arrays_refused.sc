CFuzzObj[2147483647] x;
int[16777216] a;
int[16777216] b;
void f() { int[2147483647] y; }
