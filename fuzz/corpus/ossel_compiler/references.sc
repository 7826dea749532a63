// References to locals, globals, array elements and results of reference functions.
int g;
int[4] table;
void Bump(int& r) { r += 1; }
int& Pick(int& a) { return a; }
void f(CFuzzObj o) {
  int x = 1;
  int& rx = x;
  Bump(rx); Bump(g); Bump(table[2]); Bump(Pick(x));
  ++Pick(g);
  (o.f = 2.0) = 3.0;
  o.next.f = o.f;
}
