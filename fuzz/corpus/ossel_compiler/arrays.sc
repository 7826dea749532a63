// Arrays: aliasing between globals, arrays returned and passed, empty and large counts.
int[3] a;
int[3] b;
int[0] none;
int[200000] big;
string[2] names;
CFuzzObj[2] objs;
int[3] Give() { return a; }
void Take(int[3] p) { b = p; p[0] = 1; }
int f(int i) {
  a = b;
  b = Give();
  Take(a);
  int[3] l = a;
  int[5] local;
  l[i] = none[i] + big[199999];
  names[1] = names[0] + "x";
  objs[0] = objs[1];
  return a[0] + l[2] + local[4];
}
