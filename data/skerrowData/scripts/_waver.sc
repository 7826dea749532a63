// The wave ring a shell leaves where it falls into the sea.

string GetCPPClassName() { return "CWaver"; }
string GetGameClassName() { return "waver"; }
