#pragma once

// Where a stream finds the flow triangles at a position: each triangle is filed in the cells of a sparse
// grid that cover every point its containment test (TFlowTriangle::Contains, in float arithmetic) can
// accept, so that an actor tests the few triangles filed in its cell rather than the whole field, and still
// meets every triangle whose test passes, in list order.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TFlowTriangle;

class CFlowTriangleIndex {
public:
    // Files the triangles of the list by their index in it; the list itself is not kept.
    void Build(const std::vector<TFlowTriangle>& triangles);
    void Clear();

    // The length of the list the index was built from.
    std::size_t TriangleCount() const { return triangleCount_; }
    // The indices, ascending, of the triangles whose test may pass at (x, y): among them is every triangle
    // of the list whose Contains(x, y) passes.
    void Candidates(float x, float y, std::vector<std::uint32_t>& out) const;

private:
    std::size_t triangleCount_ = 0;
    // The grid: square cells of `side_` from (originX_, originY_), columns_ by rows_, keyed row by row.
    double originX_ = 0.0, originY_ = 0.0, side_ = 1.0;
    std::int64_t columns_ = 0, rows_ = 0;
    // The triangles filed, cell after cell, each cell's ascending. A cell's key is its row times columns_
    // plus its column. Where `keys_` is empty, starts_[key] is where cell `key`'s triangles start; else
    // `keys_` lists the occupied cells ascending and starts_[i] is where the i-th one's start. One more
    // start closes the last cell.
    std::vector<std::uint32_t> filed_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint64_t> keys_;
    // The triangles whose accepted points no bounded region holds (a matrix without an inverse, or one too
    // ill-conditioned to bound its rounding): tested at every position.
    std::vector<std::uint32_t> everywhere_;
};
