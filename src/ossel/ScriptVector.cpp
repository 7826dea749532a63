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
    def.AddProperty(new_property<CVector>("x", &D3DXVECTOR3::x), "x");
    def.AddProperty(new_property<CVector>("y", &D3DXVECTOR3::y), "y");
    def.AddProperty(new_property<CVector>("z", &D3DXVECTOR3::z), "z");
    def.AddMethod(new_method<CVector>("Normalize", &CVector::Normalize), "");
    def.AddMethod(new_method<CVector>("Len", &CVector::Len), "");
    def.WriteDocXml(CClassStatics<CVector>::documentation);
    SetBaseClassIndex(ClassIndexOf<CVector>(), ClassIndexOf<CScriptableClass>());
}
