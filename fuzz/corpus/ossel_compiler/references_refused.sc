// Property values are two slots: no plain reference may be bound to one.
void SetF(float& r) { r = 2.0; }
float& Leak(CFuzzObj o) { return o.f; }
void f(CFuzzObj o) {
  float& rf = o.f;
  SetF(o.f);
  SetF(o.f = 1.5);
  int& bad = 5;
}
