/*
 * Tests that installing the Rk shade creator gives a newly built 3D engine Rk material and shader
 * services. The services share one shader store, and the global material manager points into the
 * material service. Each engine test writes its material and .fx files, calls Register, sets
 * shadeCreator and builds CEngine3D in an inner scope. That way the engine's teardown runs before
 * the final checks, which expect shadeCreator and gMaterialManager back at null. A last test
 * checks that installing and deleting the creator keep the global pointer in step.
 */
#include "render/ShadeCreator.h"

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "scene/Engine3D.h"

namespace {

using ShadeCreatorTest = RenderTest;

TEST_F(ShadeCreatorTest, TheEngineGetsWorkingMaterialAndShaderServices) {
    Write("default0.mtl", "");
    Write("vertexColor.mtl", "shader = \"debug\"\n");
    // The depth shader declares solid only under SOLID, so the register check on solid shows that
    // this material's define reached the compiler.
    Write("genericDepthSolid.mtl", "shader = \"depth\"\ndefine = SOLID\n");
    Write("debug.fx",
          "float4x4 mViewProj;\nfloat4 vsMain() : POSITION { return 0; }\nfloat4 psMain() : COLOR { return 0; }\n");
    Write("depth.fx",
          "#ifdef SOLID\nfloat4 solid;\n#endif\nfloat4 vsMain() : POSITION { return 0; }\nfloat4 psMain() : COLOR { "
          "return 0; }\n");
    // Register is called once all files are written; the later configList write gets its own
    // Register call before it is read.
    Register();
    SetTextureDirLoader(nullptr);  // the engine's loader is found through ei
    // Set here and expected to be null once the engine's scope ends.
    shadeCreator = new CRkShadeCreator;
    {
        CEngine3D engine(loader.get(), device, d3d);
        auto* mats = dynamic_cast<CRkMaterialService*>(ei.mats);
        auto* shaders = dynamic_cast<CRkShaderService*>(ei.shaders);
        ASSERT_NE(mats, nullptr);
        ASSERT_NE(shaders, nullptr);
        EXPECT_EQ(gMaterialManager, &mats->impl);
        EXPECT_EQ(mats->impl.Get(0)->name, "default0");
        EXPECT_EQ(mats->impl.shaders, &shaders->impl);
        // Shader index 0 is the store's placeholder, so a non-zero index means the debug shader
        // was really found.
        ASSERT_NE(engine.vertexColorWorldMaterial.shader, 0);
        auto* debug = dynamic_cast<CRkShader*>(
            shaders->impl.Get(static_cast<std::uint32_t>(engine.vertexColorWorldMaterial.shader)));
        ASSERT_NE(debug, nullptr);
        EXPECT_EQ(debug->GetName(), "debug");
        EXPECT_EQ(debug->GetVSConstantRegister("mViewProj"), 0);
        auto* depth = dynamic_cast<CRkShader*>(shaders->impl.Get(static_cast<std::uint32_t>(engine.depthShaders[0])));
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->GetFlags(), 128u | 0x8000u);
        EXPECT_EQ(depth->GetVSConstantRegister("solid"), 0);
        // Name case, an explicit "=1" on the define and the 0x8000 flag bit make no difference to
        // which shader index comes back.
        EXPECT_EQ(shaders->GetShader("DEPTH", 0, "SOLID=1"), shaders->GetShader("depth", 0x8000, "SOLID"));
        EXPECT_NE(shaders->impl.shadowMaster, nullptr);

        // Export records go through the material reader and back.
        auto* m = new CMaterial;
        m->name = "rope";
        // One export-property byte is made non-zero, so the round trip carries a payload that is
        // not all defaults.
        m->exportProperties.bytes[8 + 1] = 1;
        CByteWriter out;
        m->SaveToExport(out);
        delete m;
        // The config list names only default0, and the material read back from the record gets
        // default0.mtl as its script name.
        Write("configList.mcfg", "default0 {\n}\n");
        Register();
        CByteReader r(out.Buffer().data(), out.Size());
        // Indices above 0 are real materials; index 0 holds default0.
        const std::int32_t index = mats->AddExportMaterial(r, nullptr);
        ASSERT_GT(index, 0);
        EXPECT_EQ(mats->impl.Get(static_cast<std::uint32_t>(index))->scriptName, "default0.mtl");
        CByteWriter again;
        EXPECT_TRUE(mats->WriteExportMaterial(index, again));
        // The record written back must match the original byte for byte.
        EXPECT_EQ(again.Buffer(), out.Buffer());
        mats->Release(index);
    }
    // Both globals are cleared by the engine's teardown, not by the test.
    EXPECT_EQ(shadeCreator, nullptr);
    EXPECT_EQ(gMaterialManager, nullptr);
}

}  // namespace

// The engine's named render targets (the reflection and the scene depth) go with no reference left over:
// the engine lets go of its own before their texture entries are released.
TEST_F(ShadeCreatorTest, TheEnginesNamedTargetsGoWithoutAReferenceLeftOver) {
    Write("default0.mtl", "");
    Register();
    SetTextureDirLoader(nullptr);
    shadeCreator = new CRkShadeCreator;
    CLogCapture log;
    {
        CEngine3D engine(loader.get(), device, d3d);
        // Created and released while the engine is alive, so the engine's own teardown then
        // releases the remaining target texture entries.
        engine.CreateReflectionTarget();
        ASSERT_TRUE(engine.reflectionTarget);
        engine.ReleaseReflectionTarget();
    }
    // Any leftover-reference report in the log contains "has still", so its absence means no
    // reference outlived its entry.
    EXPECT_EQ(log.Joined().find("has still"), std::string::npos) << log.Joined();
}

TEST(ShadeCreatorInstall, InstallingReplacesTheHeldCreatorAndDeletingClearsThePointer) {
    // The global is saved here and restored at the end, so any creator held before this test still
    // works afterwards.
    CShadeCreator* previous = shadeCreator;
    shadeCreator = nullptr;
    CShadeCreator* first = InstallRkShadeCreator();
    EXPECT_EQ(shadeCreator, first);
    EXPECT_NE(dynamic_cast<CRkShadeCreator*>(first), nullptr);
    // A second install deletes the first (the leak check would see it otherwise).
    CShadeCreator* second = InstallRkShadeCreator();
    EXPECT_EQ(shadeCreator, second);
    // Deleting through the free function nulls the global as well as freeing the creator.
    DeleteShadeCreator();
    EXPECT_EQ(shadeCreator, nullptr);
    DeleteShadeCreator();  // nothing held: nothing to delete
    EXPECT_EQ(shadeCreator, nullptr);
    shadeCreator = previous;
}
