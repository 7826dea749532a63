#pragma once

#include <memory>

#include "scene/Polygon2D.h"

namespace skerrow::test {

// A square outline of half-size h around (x, y), in world space (a polygon never transformed keeps its
// local lists as its world lists).
inline std::unique_ptr<CPolygon2D> SquareOutline(float x, float y, float h) {
    auto square = std::make_unique<CPolygon2D>();
    for (const D3DXVECTOR2& p :
         {D3DXVECTOR2(x - h, y - h), D3DXVECTOR2(x + h, y - h), D3DXVECTOR2(x + h, y + h), D3DXVECTOR2(x - h, y + h)})
        square->AddVertex(p, 0);
    square->Close();
    return square;
}

}  // namespace skerrow::test
