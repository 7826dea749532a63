void f(CFuzzObj o, CFuzzBase b) {
  int i;
  for (i = 0; i < 10; i++) { if (i % 2 == 0) continue; o.f = o.f + 1; }
  while (i > 0) { i -= 1; if (i == 3) break; }
  do { i++; } while (i < 5);
  b = o;
  CFuzzObj back = CFuzzObj(b);
  object any = o;
  o.Log(1, "x", 2.5, b.value);
  int r = o.Add(i, 1) ^^ 2;
  bool t = !(r > 1) && r != 2 || any == NULL;
  string s = string(r) + string(1.5) + (t ? "y" : "n");
}
