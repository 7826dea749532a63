// Calls a method of the native string class: prints 42.
int main() {
  string digits = "40";
  return digits.ToInt() + 2;
}
