#pragma once

// The plain value records of the graphics device that the math library builds on: a vector, a matrix in
// row-vector form and a colour. The device's own types and enumerations live in D3D9.h.

#include "platform/windows/Win32.h"

struct D3DVECTOR {
    float x, y, z;
};

// Row-vector convention: a point is a row vector multiplied from the left, so the translation sits in
// the fourth row (_41, _42, _43). The union gives both the _rc names and m[r][c]; both compilers we use
// define reading one member of the union after writing the other.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// A packed colour, 0xAARRGGBB.
using D3DCOLOR = DWORD;

constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b) {
    return ((a & 0xffu) << 24) | ((r & 0xffu) << 16) | ((g & 0xffu) << 8) | (b & 0xffu);
}
constexpr D3DCOLOR D3DCOLOR_RGBA(DWORD r, DWORD g, DWORD b, DWORD a) { return D3DCOLOR_ARGB(a, r, g, b); }
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(0xff, r, g, b); }
// Components in 0..1; each is scaled by 255 and truncated, as the packing macro does.
constexpr D3DCOLOR D3DCOLOR_COLORVALUE(float r, float g, float b, float a) {
    return D3DCOLOR_RGBA(static_cast<DWORD>(r * 255.0f), static_cast<DWORD>(g * 255.0f), static_cast<DWORD>(b * 255.0f),
                         static_cast<DWORD>(a * 255.0f));
}
