// A compound assignment to a property is refused by the type checks.
void f(CFuzzObj o) {
  o.f += 1;
}
