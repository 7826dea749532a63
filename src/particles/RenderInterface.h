#pragma once

// The drawing side of the particle library: the manager asks it for a quad orientation and an effect per
// emitter when an instance is made, reads its view and projection for culling, and hands it sorted runs
// of draw records. The base draws nothing; the game supplies the device implementation.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/D3DX9Math.h"

// The render side's prepared effect of an emitter; defined by the game's render interface.
struct TParticleEffect;

namespace Particle {

class Emitter;
struct DrawRecord;

// A draw record with its sort key: the squared distance from the camera.
struct SortedDrawRecord {
    float distanceSquared;
    DrawRecord* record;
};

// Orders non-negative floats like the floats themselves: their bit patterns as unsigned integers.
std::uint32_t DistanceKey(float distanceSquared);

// Far to near, the order transparent particles are drawn in.
void SortFarthestFirst(std::vector<SortedDrawRecord>& list);

class RenderInterface {
public:
    RenderInterface();
    virtual ~RenderInterface() = default;
    virtual void BeginDraw() {}
    // Draws count records of the list from index first, in list order; all of them belong to one emitter
    // instance.
    virtual void Draw(const std::vector<SortedDrawRecord>& records, int first, int count);
    // The quad orientation for an emitter's Mesh text (0 for none).
    virtual int SetQuadOrientation(const std::string& mesh);
    // The effect record of an emitter for its Effect2 text (null for none).
    virtual TParticleEffect* PrepareEffect(const std::string& effectName, Emitter* emitter);
    virtual void EndDraw() {}

    // The current frame's main camera; written by the particle frame command before each update.
    D3DXMATRIX view;
    D3DXMATRIX projection;
    // The render thread's list for sorting one emitter's records before Draw, reused by every node so a
    // frame does not allocate its sort lists.
    std::vector<SortedDrawRecord> sortScratch;
};

}  // namespace Particle
