#include "self"
float4 vsMain() : POSITION { return 0; }
