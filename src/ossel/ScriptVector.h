#pragma once

// The script's 3D vector. Vectors are native objects that scripts only borrow: the application lends them
// from its ring and game objects expose their own; scripts never create or delete them.

#include "ossel/ScriptableClass.h"
#include "platform/d3d/D3DX9Math.h"

class CVector : public CScriptableClass, public D3DXVECTOR3 {
    OSSEL_SCRIPT_CLASS(CVector)

public:
    CVector() : D3DXVECTOR3(0.0f, 0.0f, 0.0f) {}
    explicit CVector(const D3DXVECTOR3& v) : D3DXVECTOR3(v) {}
    CVector(const CVector& other) : CScriptableClass(), D3DXVECTOR3(other) {}
    CVector& operator=(const CVector& other) {
        D3DXVECTOR3::operator=(other);
        return *this;
    }
    // Copies x, y and z of another vector (callers pass vectors they own or temporaries, never null).
    CVector& operator=(const CVector* other) { return *this = *other; }

    // In place; the zero vector stays zero.
    void Normalize();
    // sqrt(x*x + y*y + z*z) in single precision.
    float Len() const;
};
