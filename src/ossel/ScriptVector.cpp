/*
 * Gives the script vector its native operations and registers its script interface: the D3DX
 * fields x, y and z become properties, Normalize and Len become methods, and CScriptableClass is
 * recorded as its base class.
 */
#include "ossel/ScriptVector.h"

#include <cmath>

#include "ossel/InterfaceDefinition.h"

void CVector::Normalize() { D3DXVec3Normalize(this, this); }

float CVector::Len() const {
    const float sum = x * x + y * y + z * z;
    return std::sqrt(sum);
}

void CVector::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CVector> def;
    def.Property("x", &D3DXVECTOR3::x, "x");
    def.Property("y", &D3DXVECTOR3::y, "y");
    def.Property("z", &D3DXVECTOR3::z, "z");
    def.Method("Normalize", &CVector::Normalize, "");
    def.Method("Len", &CVector::Len, "");
    def.WriteDocXml(CClassStatics<CVector>::documentation);
    SetBaseClassIndex(ClassIndexOf<CVector>(), ClassIndexOf<CScriptableClass>());
}
