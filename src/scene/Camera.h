#pragma once

// The camera base: so far its matrices and the six frustum planes that boxes are culled against.
// View space is left-handed (x right, y up, z forward) while the world is right-handed with Z up.

#include <cstdint>
#include <string>

#include "platform/D3DX9Math.h"

class CCamera {
public:
    CCamera() {
        for (D3DXMATRIX* m : {&viewProj, &viewProjT, &view, &projection, &invView, &invViewT, &viewRay})
            D3DXMatrixIdentity(m);
        for (int i = 0; i < 6; ++i) {
            frustumNormals[i] = D3DXVECTOR3(0, 0, 0);
            frustumDistances[i] = 0.0f;
        }
    }
    virtual ~CCamera() = default;
    virtual std::int32_t GetType() const { return 0; }

    D3DXMATRIX viewProj;
    D3DXMATRIX viewProjT;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX invView;
    D3DXMATRIX invViewT;
    D3DXMATRIX viewRay;
    float fovY = 0.0f;
    float fovX = 0.0f;
    float farPlane = 5000.0f;
    float nearPlane = 10.0f;
    std::string name;
    // Unit normals pointing into the frustum: p is inside plane i when normals[i]·p + distances[i] >= 0.
    D3DXVECTOR3 frustumNormals[6];
    float frustumDistances[6];
};
