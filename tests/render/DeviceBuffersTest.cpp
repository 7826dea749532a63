/*
 * Tests the device buffer wrappers and the ring buffers built on them against the fixture's
 * device. The wrapper tests check each buffer's pool, usage and format, and whether it sits in the
 * dynamic buffer registry. They also cover release when the buffer is still referenced elsewhere
 * or was never created. The ring tests run Lock/Unlock sequences and compare the returned offsets
 * to show alignment, wraparound and the per-frame restart. Each test releases what it made.
 */
#include "render/DeviceBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "RenderFixture.h"
#include "core/LogFile.h"

namespace {

using DeviceBuffersTest = RenderTest;

// Linear search of the registry by pointer; only dynamic wrappers are expected to be found there.
bool Registered(CD3DBufferBase* b) {
    auto& r = DynamicBuffers();
    return std::find(r.begin(), r.end(), b) != r.end();
}

TEST_F(DeviceBuffersTest, StaticAndDynamicBuffersAreMadeInTheirPoolsAndReleasedWhole) {
    auto* vb = new CVertexBuffer(64, false);
    auto* ib = new CIndexBuffer(32, true);
    ASSERT_NE(vb->buffer, nullptr);
    ASSERT_NE(ib->buffer, nullptr);
    D3DVERTEXBUFFER_DESC vd{};
    vb->buffer->GetDesc(&vd);
    EXPECT_EQ(vd.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(vd.Usage, D3DUSAGE_WRITEONLY);
    EXPECT_EQ(vd.Size, 64u);
    D3DINDEXBUFFER_DESC id{};
    ib->buffer->GetDesc(&id);
    EXPECT_EQ(id.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(id.Usage, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    // The managed vertex buffer stays out of the registry, while the default-pool dynamic one is
    // listed.
    EXPECT_FALSE(Registered(vb));
    EXPECT_TRUE(Registered(ib));

    ReleaseVertexBuffer(vb);
    ReleaseIndexBuffer(ib);
    EXPECT_FALSE(Registered(ib));
    EXPECT_TRUE(control->LiveResources().empty());
}

TEST_F(DeviceBuffersTest, ABufferStillReferencedKeepsItsWrapperAndIsReported) {
    auto* vb = new CVertexBuffer(16, true);
    // The extra reference keeps the buffer alive, so the release below takes the still-referenced
    // path.
    IDirect3DVertexBuffer9* held = vb->buffer.Get();
    held->AddRef();
    CLogCapture log;
    ReleaseVertexBuffer(vb);
    EXPECT_NE(log.Joined().find("buffer still used somewhere"), std::string::npos);
    // The wrapper lives on without its buffer and out of the registry; a second release deletes it.
    EXPECT_EQ(vb->buffer, nullptr);
    EXPECT_FALSE(Registered(vb));
    ReleaseVertexBuffer(vb);
    // Dropping to zero here shows the wrapper gave up its own reference and only this one was
    // left.
    EXPECT_EQ(held->Release(), 0u);
}

TEST_F(DeviceBuffersTest, AWrapperWhoseCreationFailedIsSimplyDeleted) {
    // With no device the constructor leaves buffer null, and release must then just delete the
    // wrapper.
    ei.pd3dDevice = nullptr;
    auto* vb = new CVertexBuffer(16, true);
    ei.pd3dDevice = device;
    EXPECT_EQ(vb->buffer, nullptr);
    ReleaseVertexBuffer(vb);
    EXPECT_TRUE(DynamicBuffers().empty());
}

// One ring step: bytes locked, where the writes end before Unlock, and the offset Unlock should
// return.
struct RingStep {
    std::uint32_t lock;
    std::uint32_t write;  // bytes written before Unlock; 0xFFFFFFFF: Unlock(null)
    std::uint32_t offset;
};

TEST_F(DeviceBuffersTest, VertexRingAlignsAppendsAndWrapsWhenALockWouldReachTheEnd) {
    CDynamicVertexBuffer ring(1024);
    ring.Create();
    constexpr std::array<RingStep, 6> steps = {{
        {100, 0xFFFFFFFFu, 0},  // first lock at the start
        {10, 4, 256},           // aligned up to the next 256
        {200, 200, 512},        // 260 rounds up to 512
        {256, 256, 0},          // 768 + 256 == 1024 counts as not fitting: wrap
        {100, 0, 256},          // nothing written still moves to an aligned start
        {768, 0xFFFFFFFFu, 0},  // 256 + 768 == 1024 wraps again
    }};
    for (const RingStep& s : steps) {
        SCOPED_TRACE(s.lock);
        std::uint8_t* p = ring.Lock(s.lock);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xAB, s.lock);
        // A null end pointer keeps the whole locked size as written; otherwise only the bytes up
        // to p + write count.
        const std::uint32_t offset = ring.Unlock(s.write == 0xFFFFFFFFu ? nullptr : p + s.write);
        EXPECT_EQ(offset, s.offset);
    }
    // What was written landed at the returned offset in the device buffer.
    const auto bytes = HeadlessReadBuffer(ring.vertexBuffer->buffer.Get());
    // The last step locked 768 bytes at offset 0, so bytes 0 through 767 hold the fill pattern.
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[767], 0xAB);
    ring.Release();
    EXPECT_TRUE(control->LiveResources().empty());
}

TEST_F(DeviceBuffersTest, VertexRingRestartsAtTheFirstLockOfEachFrame) {
    CDynamicVertexBuffer ring(4096);
    ring.Create();
    // The ring reads the frame number through ei.frameData; the first lock under a new number
    // starts again at 0.
    TFrameRecord frame;
    frame.frameNumber = 7;
    ei.frameData = &frame;
    ring.Lock(16);
    EXPECT_EQ(ring.Unlock(nullptr), 0u);
    ring.Lock(16);
    // The first 16 bytes ended at 16, which rounds up to 256.
    EXPECT_EQ(ring.Unlock(nullptr), 256u);
    frame.frameNumber = 8;
    ring.Lock(16);
    EXPECT_EQ(ring.Unlock(nullptr), 0u);
    EXPECT_EQ(ring.frameNumber, 8u);
    ei.frameData = nullptr;
    ring.Release();
}

TEST_F(DeviceBuffersTest, IndexRingNeitherAlignsNorRewinds) {
    CDynamicIndexBuffer ring(64);
    ring.Create();
    ring.Lock(12);
    EXPECT_EQ(ring.Unlock(nullptr), 0u);
    std::uint8_t* p = ring.Lock(20);
    // The 20-byte lock begins at 12 and only 6 bytes count as written, so the next lock starts at
    // 18 with no rounding.
    EXPECT_EQ(ring.Unlock(p + 6), 12u);
    ring.Lock(46);  // 18 + 46 == 64: wraps
    EXPECT_EQ(ring.Unlock(nullptr), 0u);
    ring.Release();
}

TEST_F(DeviceBuffersTest, LockLargerThanTheRingIsRefusedAndASecondLockIsReported) {
    CDynamicVertexBuffer ring(512);
    ring.Create();
    CLogCapture log;
    EXPECT_EQ(ring.Lock(513), nullptr);
    // A refused lock leaves lastLockSize at the all-ones not-locked marker.
    EXPECT_EQ(ring.lastLockSize, 0xFFFFFFFFu);
    ASSERT_NE(ring.Lock(8), nullptr);
    // A second lock without an unlock is a critical report and still locks.
    EXPECT_NE(ring.Lock(8), nullptr);
    EXPECT_NE(log.Joined().find("last_lock_size == (U32)-1"), std::string::npos);
    ring.Unlock(nullptr);
    ring.Release();
}

}  // namespace
