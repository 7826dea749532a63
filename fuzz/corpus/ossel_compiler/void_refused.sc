// Void variables, parameters, array elements and variable arguments are refused.
void Nothing() { }
void f(bool c, CFuzzObj o) {
  o.Log(Nothing());
  void v;
  v;
  return v;
}
void g(void p) { p; }
void[3] va;
int h() { return Nothing() + 1; }
