#pragma once

// A ship's cached route over the mission's path graph and the query that turns "get from here to there"
// into the point to steer at now. The cache is reused, cut or re-entered as long as it still leads from the
// ship's node to the target's node, so a route search runs only when the ship leaves its route or the
// target leaves its end.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/D3DX9Math.h"

class CPathGraph;

class CAIPath {
public:
    CAIPath() = default;
    CAIPath(const CAIPath&) = delete;
    CAIPath& operator=(const CAIPath&) = delete;

    // Counted: made with one count; the last release deletes it.
    void AddRef() { ++refCount_; }
    void Release();
    std::int32_t GetRefCount() const { return refCount_; }

    // The point to steer at on the way from `from` to `target` for a ship of that radius, written to out;
    // true when it is the target itself (no graph, a point outside every node, both in one node, or the
    // last leg). Without a route the ship's own position and false; the next call searches again.
    // out may be the same vector as target.
    bool Waypoint(CPathGraph* graph, float radius, D3DXVECTOR3& out, const D3DXVECTOR3& from,
                  const D3DXVECTOR3& target);

    // The point the ship steers at now.
    std::int32_t pointIndex = 0;
    // Node indices, start node first; only the low 16 bits name a node.
    std::vector<std::int32_t> nodeId;
    // One point per node once built: the portal mid points, then the target. A node pair without a link
    // gives no point, so the list may be shorter than nodeId.
    std::vector<D3DXVECTOR2> points;

private:
    ~CAIPath() = default;
    // Drops a route of another graph: its node indices mean nothing in this one.
    void FollowGraph(const CPathGraph& graph);
    // Keeps the cached route when it still joins node a to node d; false when a search is needed.
    bool Reuse(std::int32_t a, std::int32_t d, const D3DXVECTOR3& target);
    // A new route from a to d; false when there is none.
    bool Search(CPathGraph& graph, std::int32_t a, std::int32_t d, const D3DXVECTOR3& from, const D3DXVECTOR3& target);

    std::int32_t refCount_ = 1;
    std::uint64_t graphGeneration_ = 0;
};

// The sole holder of a path: gives its count back when it goes.
struct CAIPathRelease {
    void operator()(CAIPath* path) const { path->Release(); }
};
using TAIPathRef = std::unique_ptr<CAIPath, CAIPathRelease>;
