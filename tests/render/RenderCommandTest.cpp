/*
 * Drives render commands against the headless recording device and checks the device calls they
 * leave in its log: rectangles, circles, line lists, points, outlines, events and the frame-ending
 * present. Each fixture test starts with a new engine, an open scene and a cleared log, so Calls()
 * and Log() hold only what that test pushed. TearDown closes the scene before it drops the engine.
 * Where a test inspects the commands themselves, a collecting sink takes them instead of running
 * them. The tests outside the fixture check the reused storage behind commands: size-class blocks,
 * kept vectors and kept strings.
 */
#include "render/RenderCommand.h"

#include <gtest/gtest.h>

#include <cstring>

#include "RenderFixture.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/Engine3D.h"

namespace {

// Keeps what is pushed instead of executing it.
struct Collector : IRenderCommandSink {
    // Takes ownership of each command, so the collected commands live until the sink itself is
    // destroyed at the end of the test.
    void Push(std::unique_ptr<CRenderCommand> c) override { commands.push_back(std::move(c)); }
    std::vector<std::unique_ptr<CRenderCommand>> commands;
};

class RenderCommandTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        engine = std::make_unique<CEngine3D>(device);
        // ClearLog runs after both the engine's construction and BeginScene, so each test's log
        // begins with only the calls its own commands make.
        device->BeginScene();
        control->ClearLog();
    }
    void TearDown() override {
        // EndScene pairs with the BeginScene in SetUp, which is why a test that closes the scene
        // itself must reopen it before it returns.
        device->EndScene();
        engine.reset();
        // The globals are set to null here so that a later test never finds this engine or a
        // camera that lived on a test's stack.
        ei.eng = nullptr;
        ei.mainCamera = nullptr;
        RenderTest::TearDown();
    }

    // Reads the recorded vertex bytes back as TVertexPosCol. The count is the byte size divided by
    // the vertex size, so trailing bytes shorter than one vertex are dropped. It only makes sense
    // for draws that used this vertex layout.
    std::vector<TVertexPosCol> Vertices(const D3DCallRecord& draw) {
        std::vector<TVertexPosCol> v(draw.draw.vertexData.size() / sizeof(TVertexPosCol));
        std::memcpy(v.data(), draw.draw.vertexData.data(), v.size() * sizeof(TVertexPosCol));
        return v;
    }

    std::unique_ptr<CEngine3D> engine;
};

TEST_F(RenderCommandTest, ARectangleIsAStripOfTwoTrianglesInItsOwnCornerOrder) {
    PushRenderCommand(std::make_unique<CColoredRectangleRenderCommand>(0xFF112233u, 10, 20, 30, 40));
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draws[0].draw.primitiveCount, 2u);
    const auto v = Vertices(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    // The rectangle at (10,20) with size 30x40 gives a right edge of 10+30=40 and a bottom edge of
    // 20+40=60. The corners come right-bottom, right-top, left-bottom, left-top, and the strip
    // turns them into two triangles.
    const float expected[4][2] = {{40, 60}, {40, 20}, {10, 60}, {10, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].colour, 0xFF112233u);
    }
    // The screen state maps pixels of the whole screen.
    const auto constants = Calls(D3DCall::SetVertexShaderConstantF);
    ASSERT_FALSE(constants.empty());
    // 2/640 is the x scale that maps a 640-pixel-wide screen onto the clip-space width of 2.
    EXPECT_EQ(constants[0].floats[0], 2.0f / 640.0f);
}

TEST_F(RenderCommandTest, ACircleHas33VerticesEvenAtRadiusZero) {
    const float centre[2] = {5, 6};
    // At radius zero the strip still has 33 points, all collapsed onto the centre at depth 2.
    DrawDebugCircle(centre, 0, 0xFFFFFFFFu, 2);
    DrawDebugCircle(centre, 10, 0xFFFFFFFFu, 2);
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].draw.type, D3DPT_LINESTRIP);
    EXPECT_EQ(draws[0].draw.primitiveCount, 32u);
    for (const auto& p : Vertices(draws[0])) EXPECT_TRUE(p.x == 5 && p.y == 6 && p.z == 2);
    const auto v = Vertices(draws[1]);
    ASSERT_EQ(v.size(), 33u);
    // At radius 10 the first point is at centre x + 10 = 15, and the ninth point, 8 of 32 steps
    // on, is at centre y + 10 = 16. The last point comes back onto the first within rounding.
    EXPECT_FLOAT_EQ(v[0].x, 15);
    EXPECT_FLOAT_EQ(v[8].y, 16);  // a quarter turn
    EXPECT_NEAR(v[32].x, v[0].x, 1e-4);
}

TEST_F(RenderCommandTest, LineListsSetTheWorldStateForEveryLineAndNothingWhenEmpty) {
    // An empty list makes no device calls at all, not even state setup.
    PushRenderCommand(std::make_unique<CLineListRenderCommand>());
    EXPECT_TRUE(control->Log().empty());
    auto list = std::make_unique<CLineListRenderCommand>();
    list->lines.push_back({{0, 0, 0}, {1, 2, 3}, 0xFF0000FFu, 0xFF00FF00u});
    list->lines.push_back({{4, 5, 6}, {7, 8, 9}, 1, 2});
    PushRenderCommand(std::move(list));
    const auto log = control->Log();
    std::vector<D3DCall> calls;
    for (const auto& r : log) calls.push_back(r.call);
    // Each line costs four calls in this order, so two lines give eight.
    const std::vector<D3DCall> perLine = {D3DCall::SetVertexShaderConstantF, D3DCall::SetVertexDeclaration,
                                          D3DCall::SetPixelShaderConstantF, D3DCall::DrawPrimitiveUP};
    std::vector<D3DCall> expected = perLine;
    expected.insert(expected.end(), perLine.begin(), perLine.end());
    EXPECT_EQ(calls, expected);
    // log[7] is the second line's draw. Its second vertex is that line's end point (7,8,9), in its
    // end colour 2.
    const auto v = Vertices(log[7]);
    EXPECT_EQ(v[1].x, 7);
    EXPECT_EQ(v[1].colour, 2u);
}

TEST_F(RenderCommandTest, DebugPointsOutsideTheDepthRangeAreNotQueued) {
    CCamera camera;  // identity view-projection: depth is the point's z
    ei.mainCamera = &camera;
    Collector sink;
    // The previous sink is put back once the pushes are done, so that later code runs commands on
    // the device again.
    IRenderCommandSink* previous = SetRenderCommandSink(&sink);
    // With depth equal to z, the points at -0.001 and 1.001 fall outside [0,1] and are dropped.
    // That leaves z=0, z=1 and the 2D point: three commands.
    for (float z : {0.0f, 1.0f, -0.001f, 1.001f}) DrawDebugPoint3DAt(0xFFFFFFFFu, 0.5f, -0.5f, z, 3);
    DrawDebugPoint2D(1, 2, 3, 4);
    SetRenderCommandSink(previous);
    ASSERT_EQ(sink.commands.size(), 3u);
    auto* p = dynamic_cast<CPointRenderCommand*>(sink.commands[0].get());
    ASSERT_NE(p, nullptr);
    // Clip (0.5, -0.5) maps to pixel (480, 360): x = (0.5+1)/2*640 = 480, and y is flipped,
    // (1+0.5)/2*480 = 360.
    EXPECT_EQ(p->x, 480.0f);
    EXPECT_EQ(p->y, 360.0f);
    EXPECT_EQ(dynamic_cast<CPointRenderCommand*>(sink.commands[1].get())->depth, 1.0f);
    EXPECT_EQ(dynamic_cast<CPointRenderCommand*>(sink.commands[2].get())->depth, 0.0f);
}

TEST_F(RenderCommandTest, PresentFreesTheFrameRecordAndUnbindsEverything) {
    ei.frameData = new TFrameRecord;
    // The time command only copies its two values into the render-time globals.
    CSetTimeCommand(12.5, 0.02).Execute();
    EXPECT_EQ(ei.renderTime, 12.5);
    EXPECT_EQ(ei.renderTimeDelta, 0.02);
    device->EndScene();
    control->ClearLog();
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());
    EXPECT_EQ(ei.frameData, nullptr);
    EXPECT_EQ(Calls(D3DCall::Present).size(), 1u);
    // One present unbinds all 16 texture stages, the indices, the stream source and both shaders,
    // with one call each.
    EXPECT_EQ(Calls(D3DCall::SetTexture).size(), 16u);
    EXPECT_EQ(Calls(D3DCall::SetIndices).size(), 1u);
    EXPECT_EQ(Calls(D3DCall::SetStreamSource).size(), 1u);
    EXPECT_EQ(Calls(D3DCall::SetVertexShader).size(), 1u);
    EXPECT_EQ(Calls(D3DCall::SetPixelShader).size(), 1u);
    EXPECT_TRUE(CPresentRenderCommand().frameEnd);

    // A present deleted without executing frees the record once (ASan would see a second free).
    ei.frameData = new TFrameRecord;
    // Deleting a present that never ran still frees the frame record and sets ei.frameData to
    // null.
    delete new CPresentRenderCommand;
    EXPECT_EQ(ei.frameData, nullptr);
    // Reopens the scene so that TearDown's EndScene still has a scene to close.
    device->BeginScene();
}

TEST_F(RenderCommandTest, OutlinesAndPointsGoThroughTheEngineHelpers) {
    PushRenderCommand(std::make_unique<C2DWireframeRectRenderCommand>(1, 2, 3, 4));
    PushRenderCommand(std::make_unique<CPointRenderCommand>(10, 10, 0.5f, 4, 0xFF00FF00u));
    // Event commands make no draws, so only the outline and the point reach DrawPrimitiveUP.
    PushRenderCommand(std::make_unique<CStartEventRenderCommand>("guiRendering"));
    PushRenderCommand(std::make_unique<CEndEventRenderCommand>());
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 2u);
    // The wireframe outline is drawn as four segments in half-transparent white.
    EXPECT_EQ(Vertices(draws[0])[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(draws[0].draw.primitiveCount, 4u);
    EXPECT_EQ(draws[1].draw.primitiveCount, 6u);  // radius 4: trunc(4 + 2) segments
    EXPECT_EQ(Vertices(draws[1])[0].z, 0.5f);
}

}  // namespace

// Commands of one size class share kept blocks: a deleted command's block serves the next command of its
// class, whatever its kind, and holds that command's own fields. A command beyond the kept size still
// works through the heap.
TEST(RenderCommandBlocks, ADeletedCommandsBlockServesTheNextOfItsSize) {
    // One byte past kKeptCommandSize, so no kept size class fits it and it is allocated from the
    // heap.
    struct Big : CRenderCommand {
        void Execute() override {}
        char bytes[CRenderCommand::kKeptCommandSize + 1] = {};
    };
    auto first = std::make_unique<CColoredRectangleRenderCommand>(0xFF102030u, 1, 2, 3, 4);
    const void* block = first.get();
    first.reset();
    auto second = std::make_unique<CPointRenderCommand>(5, 6, 0.5f, 2, 0xFF405060u);
    // The rectangle and the point fall in one size class, so the point reuses the freed
    // rectangle's block and its own fields overwrite the old ones.
    EXPECT_EQ(static_cast<const void*>(second.get()), block) << "same size class";
    EXPECT_EQ(second->x, 5.0f);
    EXPECT_EQ(second->colour, 0xFF405060u);

    // The block is taken while the second lives: a third command gets another one.
    auto third = std::make_unique<CColoredRectangleRenderCommand>(0, 0, 0, 0, 0);
    EXPECT_NE(static_cast<const void*>(third.get()), block);

    auto big = std::make_unique<Big>();
    // Writing the last byte shows that the whole oversized object is usable storage.
    big->bytes[CRenderCommand::kKeptCommandSize] = 7;
    EXPECT_EQ(big->bytes[CRenderCommand::kKeptCommandSize], 7);
}

// A list given back is the next one taken, empty with its capacity; at most kKeptLists are kept.
TEST(RenderCommandBlocks, KeptListsComeBackEmptyWithTheirCapacity) {
    struct Entry {
        int a, b;
    };
    using Kept = CKeptLists<Entry>;
    // Nothing has been given for this element type yet, so the first Take returns a vector with no
    // capacity.
    std::vector<Entry> list = Kept::Take();
    EXPECT_EQ(list.capacity(), 0u);
    list.resize(100);
    const Entry* storage = list.data();
    Kept::Give(std::move(list));
    std::vector<Entry> again = Kept::Take();
    EXPECT_TRUE(again.empty());
    EXPECT_GE(again.capacity(), 100u);
    // The pointer matches, so the 100-entry buffer is reused rather than reallocated.
    EXPECT_EQ(again.data(), storage);
    EXPECT_EQ(Kept::Take().capacity(), 0u) << "only one was given";

    // kKeptLists + 2 lists are given. The two beyond the limit are not kept, so the non-empty
    // takes stop after kKeptLists.
    for (std::size_t i = 0; i < Kept::kKeptLists + 2; ++i) {
        std::vector<Entry> made(10);
        Kept::Give(std::move(made));
    }
    std::size_t taken = 0;
    while (Kept::Take().capacity() > 0) ++taken;
    EXPECT_EQ(taken, Kept::kKeptLists);
}

// A text command's text goes back to the kept texts when the command goes, drawn or not; a request is
// served by a kept text long enough for it where there is one, and a short text held in place is not kept.
TEST(RenderCommandBlocks, TextCommandsGiveTheirTextsBackForTheLengthThatFits) {
    // Drains the kept wide texts until Take returns only small-string capacity, so nothing left
    // over from earlier tests can answer the requests below.
    while (CKeptWideTexts::Take().capacity() > std::u16string().capacity()) {}
    std::u16string longText = CKeptWideTexts::Take(100);
    longText.assign(100, u'x');
    const char16_t* longStorage = longText.data();
    std::u16string shortText(30, u'y');
    const char16_t* shortStorage = shortText.data();
    {
        CWTextRenderCommand first(0, 0, 10, 10, std::move(longText), 0, 1, 1, 1, 1, nullptr);
        CWTextRenderCommand second(0, 0, 10, 10, std::move(shortText), 0, 1, 1, 1, 1, nullptr);
        second.Execute();  // without a font nothing is drawn
        // "ok" fits the string's in-place buffer, so there is no heap storage to keep when this
        // command goes.
        CWTextRenderCommand inPlace(0, 0, 10, 10, u"ok", 0, 1, 1, 1, 1, nullptr);
    }
    // The short one went last, but only the long one holds 80.
    std::u16string taken = CKeptWideTexts::Take(80);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(taken.data(), longStorage);
    std::u16string next = CKeptWideTexts::Take(10);
    EXPECT_EQ(next.data(), shortStorage);
    EXPECT_LE(CKeptWideTexts::Take().capacity(), std::u16string().capacity()) << "the in-place text was not kept";

    while (CKeptTexts::Take().capacity() > std::string().capacity()) {}
    std::string narrow(64, 'n');
    const char* narrowStorage = narrow.data();
    { CTextRenderCommand command(0, 0, 10, 10, 0, std::move(narrow), 1, 1, 1, 1, nullptr); }
    // A narrow text command gives its 64-character buffer back to the narrow pool in the same way.
    EXPECT_EQ(CKeptTexts::Take(64).data(), narrowStorage);
}
