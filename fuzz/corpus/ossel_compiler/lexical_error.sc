/* comment */ # hash
// line
int x = 1; int& r; "unterminated
