int g; /* { */ string s = "}{";
# a line comment with {
int f(int a) {
  string t = "}\"{\\"; // }
  # }
  /* } { ** */
  if (a > 0) { while (a > 1) { a--; } } else { a = 1; }
  string u = "a\
b";
  return a;
}
void h() { g = f(2); }
