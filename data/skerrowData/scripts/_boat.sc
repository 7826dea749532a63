// The sample's boat: a plain actor that sails where its speed takes it.

string GetCPPClassName() { return "CActorSimple"; }
string GetGameClassName() { return "boat"; }

CActorSimple this;

void Init() {
  this.LoadModel("boat");
}
