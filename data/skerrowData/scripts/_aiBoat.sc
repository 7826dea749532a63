// The sample's AI boat: a full actor, so that its controller steers it and its gun turns with it.

string GetCPPClassName() { return "CActor"; }
string GetGameClassName() { return "aiBoat"; }

CActor this;

void Init() {
  this.LoadModel("boat");
}
