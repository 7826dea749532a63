// Functions without a value, where nothing is pushed.
void Nothing() { }
void Pass() { return Nothing(); }
void f(bool c, CFuzzObj o) {
  Pass();
  c ? Nothing() : Nothing();
  void(Nothing());
  if (c) return Pass();
}
