/*
 * Tests the material manager: how script files are parsed line by line and key by key, how equal
 * materials merge into one slot, the cap on textures, how applying a material sends the device
 * only what changed, applies from a second thread while the tables grow, the material records of
 * scene exports with their choice of script, and the tables that turn state names into numbers.
 * Each test owns a fresh manager set as gMaterialManager; ScriptOf writes a script file, registers
 * it with the loader and loads it by name.
 */
#include "render/MaterialManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "RenderFixture.h"
#include "core/ByteStream.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "render/Shaders.h"
#include "support/ImageWriters.h"

namespace {

using skerrow::test::AsString;
using skerrow::test::MakeDds;

class MaterialTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        mats = std::make_unique<CMaterialManager>();
        // Material code that looks up the global manager, such as the export reader, finds this
        // one.
        gMaterialManager = mats.get();
    }
    void TearDown() override {
        // The manager goes before the base teardown takes down the device and loader it used.
        mats.reset();
        RenderTest::TearDown();
    }

    // The pass of a script made of `passText`.
    const TMaterialScript& ScriptOf(const std::string& file, const std::string& text) {
        Write(file, text);
        Register();
        // 0xFFFFFFFF means the script was neither found nor loaded.
        const std::uint32_t index = mats->FindOrLoadScript(file);
        EXPECT_NE(index, 0xFFFFFFFFu);
        return mats->scripts[index];
    }

    std::unique_ptr<CMaterialManager> mats;
};

// One pass of a script written from `lines`, with the counts of each kind of pass entry it should
// hold.
struct PassCase {
    const char* lines;
    std::size_t renderStates;
    std::uint32_t state, value;  // of the first render state, when there is one
    std::size_t samplers, textures, stages;
    const char* report;  // a text the log must hold; empty: no report
};

// A pass is read until its first bad line, and that line and every line after it are dropped. A
// lower-case state name is one such bad line, so the good line after it is lost as well. The point
// size 2.0 is stored as the bits of the float, 0x40000000.
TEST_F(MaterialTest, PassLinesAreReadUntilTheFirstBadOne) {
    const std::array<PassCase, 13> cases = {{
        {"RS = D3DRS_ALPHAREF 128", 1, D3DRS_ALPHAREF, 128, 0, 0, 0, ""},
        {"rs = 15 TRUE", 1, 15, 1, 0, 0, 0, ""},
        {"RS = D3DRS_POINTSIZE 2.0", 1, D3DRS_POINTSIZE, 0x40000000u, 0, 0, 0, ""},
        {"RS = d3drs_alpharef 1\nRS = 15 1", 0, 0, 0, 0, 0, 0, "Invalid value in material script"},
        {"RS = 15 1\nRS = 1", 1, 15, 1, 0, 0, 0, "Invalid param count"},
        {"RS = 15 1\nFOG = 1 2", 1, 15, 1, 0, 0, 0, "unknown property name. Property: FOG"},
        {"TEX = 0 NULL\nTEX = 3 1", 0, 0, 0, 0, 2, 0, ""},
        {"TEX = zero 1", 0, 0, 0, 0, 0, 0, "Only 2nd value can be string"},
        {"TEX = 0 none", 0, 0, 0, 0, 0, 0, "Unknown string, avaiting \"NULL\""},
        {"SAMP = 1 D3DSAMP_MAGFILTER D3DTEXF_POINT\nSAMP = s D3DSAMP_MAGFILTER 1", 0, 0, 0, 1, 0, 0,
         "First value can not be string"},
        {"TSS = 0 D3DTSS_COLOROP D3DTOP_DOTPRODUCT3\nENV = x", 0, 0, 0, 0, 0, 1, "Unable to parse line"},
        // State and sampler numbers index fixed tables: out of range ends the pass like a bad name.
        {"RS = 5000 1", 0, 0, 0, 0, 0, 0, "parameter #0"},
        {"SAMP = 16 1 1\nSAMP = 0 14 1", 0, 0, 0, 0, 0, 0, "parameter #0"},
    }};
    int n = 0;
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.lines);
        CLogCapture log;
        const std::string file = "case" + std::to_string(n++) + ".mtl";
        // Each case has its own file name, so each loads a new script.
        const TMaterialScript& s = ScriptOf(file, std::string("pass {\n") + c.lines + "\n}\n");
        ASSERT_EQ(s.pass.renderStates.size(), c.renderStates);
        if (c.renderStates) {
            EXPECT_EQ(s.pass.renderStates[0].state, c.state);
            EXPECT_EQ(s.pass.renderStates[0].value, c.value);
        }
        EXPECT_EQ(s.pass.samplerStates.size(), c.samplers);
        EXPECT_EQ(s.pass.textures.size(), c.textures);
        EXPECT_EQ(s.pass.stageStates.size(), c.stages);
        // Where no report is expected, "rror" must not appear, which covers "Error" and "error".
        if (*c.report)
            EXPECT_NE(log.Joined().find(c.report), std::string::npos) << log.Joined();
        else
            EXPECT_EQ(log.Joined().find("rror"), std::string::npos) << log.Joined();
    }
    // Scripts were loaded in case order from an empty table, so index 10 is the stage-state case,
    // whose DOTPRODUCT3 operation sets dot3, and index 6 the texture case, whose highest stage is
    // 3.
    EXPECT_TRUE(mats->scripts[10].dot3);
    EXPECT_EQ(mats->scripts[6].pass.highestStage, 3);
}

TEST_F(MaterialTest, ScriptKeysTakeTheirDefaultsWhenMissingOrMistyped) {
    const TMaterialScript& s = ScriptOf("water.mtl",
                                        "shader = \"Water\"\nneedSorting = 1\nshadows = \"many\"\nfullDiffuse = 1\n"
                                        "define = fog 2\nDEFINE = Clouds\ndefine = \"\"\nNeedFaceSorting = 1\n");
    EXPECT_EQ(s.name, "water.mtl");
    EXPECT_EQ(s.shader, "Water");
    EXPECT_TRUE(s.needSorting);
    EXPECT_FALSE(s.needFaceSorting);  // keys match with their case
    EXPECT_TRUE(s.fullDiffuse);
    // The quoted "many" is no number, so shadows keeps its default of 3.
    EXPECT_EQ(s.shadows, 3);
    // Both spellings of the define key are read; names are upper-cased, a define with no value
    // takes 1, and the empty define is dropped.
    EXPECT_EQ(s.defines, (TShaderDefines{{"CLOUDS", 1}, {"FOG", 2}}));
    EXPECT_TRUE(s.pass.renderStates.empty());
}

// The unclosed pass ends loading with a CConfigParseError that names the file.
TEST_F(MaterialTest, AScriptThatDoesNotParseEndsLoadingWithItsFileName) {
    Write("broken.mtl", "pass { RS = 1 2 \n");
    Register();
    try {
        mats->FindOrLoadScript("broken.mtl");
        FAIL() << "no exception";
    } catch (const CConfigParseError& e) {
        EXPECT_NE(e.fileName.find("broken.mtl"), std::string::npos);
    }
}

TEST_F(MaterialTest, ScriptsOfOneNameInTwoFoldersResolveToTheFirstLoaded) {
    Write("a/same.mtl", "shader = \"first\"\n");
    Write("b/same.mtl", "shader = \"second\"\n");
    Register();
    // Loading every script file keeps both copies, but lookup by name gives the one loaded first.
    mats->LoadScriptFiles();
    ASSERT_EQ(mats->scripts.size(), 2u);
    const std::uint32_t i = mats->FindOrLoadScript("same.mtl");
    EXPECT_EQ(mats->scripts[i].shader, "first");
    EXPECT_EQ(mats->FindOrLoadScript("absent.mtl"), 0xFFFFFFFFu);
}

// A bare material with a script index, an opacity and a name; AddMaterial takes it over.
CMaterial* Plain(std::int32_t script, float opacity, const std::string& name) {
    auto* m = new CMaterial;
    m->scriptIndex = script;
    m->opacity = opacity;
    m->name = name;
    return m;
}

TEST_F(MaterialTest, EqualMaterialsMergeIntoTheFirstEqualSlot) {
    EXPECT_EQ(mats->AddMaterial(Plain(-1, 1.0f, "default0")), 0u);
    CMaterial* a = Plain(0, 0.5f, "a");
    a->colours.Diffuse = {0.2f, 0.3f, 0.4f, 1.0f};
    // AddMaterial returns the slot index.
    EXPECT_EQ(mats->AddMaterial(a), 1u);
    CMaterial* b = Plain(0, 0.5f, "b");
    b->colours.Diffuse = {0.2f, 0.3f, 0.4f, 0.0f};  // alpha takes no part
    // b differs from a only in its name and diffuse alpha, so it merges into slot 1, and that slot
    // now has two references.
    EXPECT_EQ(mats->AddMaterial(b), 1u);
    EXPECT_EQ(mats->Get(1)->name, "a");
    std::uint32_t handle = 1;
    EXPECT_FALSE(mats->Release(handle));  // two references were handed out
    CMaterial* c = Plain(0, 0.25f, "c");
    // A different opacity makes c unequal to a, so it gets a new slot.
    EXPECT_EQ(mats->AddMaterial(c), 2u);
    // Equal to the default material: merges into index 0.
    EXPECT_EQ(mats->AddMaterial(Plain(-1, 1.0f, "other")), 0u);
}

TEST_F(MaterialTest, ANinthTextureIsRefused) {
    Write("t.dds", AsString(MakeDds(2, 2)));
    Register();
    CMaterial m;
    m.name = "crowded";
    // The same texture may be added again; each call takes up one of the eight places.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m.AddTexture("t"), S_OK);
    CLogCapture log;
    EXPECT_EQ(m.AddTexture("t"), E_FAIL);
    EXPECT_NE(log.Joined().find("Too much textures in material crowded"), std::string::npos);
    EXPECT_EQ(m.numTex, 8);
    // A texture the loader cannot find also gives E_FAIL.
    EXPECT_EQ(m.AddTexture("missing"), E_FAIL);
}

class ApplyTest : public MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        Write("t0.dds", AsString(MakeDds(2, 2)));
        Write("t1.dds", AsString(MakeDds(2, 2, skerrow::test::DdsKind::ARGB32, 1, false, 9)));
        // glass binds two textures, sets two render states and one sampler state; plain changes
        // only the z write.
        Write("glass.mtl",
              "pass {\nTEX = 0 0\nTEX = 3 1\nRS = D3DRS_ALPHABLENDENABLE TRUE\n"
              "RS = D3DRS_CULLMODE D3DCULL_NONE\nSAMP = 2 D3DSAMP_ADDRESSU D3DTADDRESS_CLAMP\n}\n");
        Write("plain.mtl", "pass {\nRS = D3DRS_ZWRITEENABLE FALSE\n}\n");
        Register();
        mats->AddMaterial(Plain(-1, 1.0f, "default0"));
        auto* g = new CMaterial;
        // The capitalised name still finds glass.mtl.
        g->SetScript("Glass.mtl");
        g->AddTexture("t0");
        g->AddTexture("t1");
        glass = mats->AddMaterial(g);
        auto* p = new CMaterial;
        p->SetScript("plain.mtl");
        plain = mats->AddMaterial(p);
        // The loads above used the device, so the log is cleared to leave only the applies.
        control->ClearLog();
    }

    // Takes the device log, emptying it, and turns each call into its text.
    std::vector<std::string> Log() {
        std::vector<std::string> out;
        for (const auto& r : control->TakeLog()) out.push_back(DescribeCall(r));
        return out;
    }

    std::uint32_t glass = 0, plain = 0;
};

TEST_F(ApplyTest, ApplyingSetsThePassOnceAndLeavingRestoresTheDefaults) {
    mats->ApplyMaterial(glass, 0);
    const auto first = control->TakeLog();
    // Two texture binds, the alpha blend and cull states, then the sampler state, in that order.
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].call, D3DCall::SetTexture);
    EXPECT_EQ(first[0].object, mats->Get(glass)->DeviceTexture(0));
    EXPECT_EQ(first[1].index, 1u);
    EXPECT_EQ(first[2].call, D3DCall::SetRenderState);
    EXPECT_EQ(first[2].value, 1u);
    EXPECT_EQ(first[3].value, static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(first[4].call, D3DCall::SetSamplerState);

    // The same material with no shader again sends the device nothing.
    mats->ApplyMaterial(glass, 0);
    EXPECT_TRUE(control->Log().empty());

    mats->ApplyMaterial(plain, 0);
    const auto second = control->TakeLog();
    // Stages 1 and 2 (below the highest, 3) unbound, then each changed state back to its default.
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0].call, D3DCall::SetTexture);
    EXPECT_EQ(second[0].index, 1u);
    EXPECT_EQ(second[0].object, nullptr);
    EXPECT_EQ(second[1].index, 2u);
    EXPECT_EQ(second[2].index, static_cast<DWORD>(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(second[2].value, 0u);
    // The cull mode goes back to its default, D3DCULL_CW.
    EXPECT_EQ(second[3].value, static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(second[4].call, D3DCall::SetSamplerState);
    EXPECT_EQ(second[4].value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(second[5].index, static_cast<DWORD>(D3DRS_ZWRITEENABLE));
}

TEST_F(ApplyTest, IndexZeroTheLockAndUnknownIndicesApplyNothing) {
    // Index 0, a lock held by another owner, and an unknown index each leave the device untouched;
    // only the unknown index is logged.
    mats->ApplyMaterial(0, 0);
    mats->lockOwner = 5;
    mats->ApplyMaterial(glass, 0);
    mats->lockOwner = 0;
    EXPECT_TRUE(control->Log().empty());
    CLogCapture log;
    mats->ApplyMaterial(99, 0);
    EXPECT_NE(log.Joined().find("Nenasiel sa material s indexom 99"), std::string::npos);
    EXPECT_TRUE(control->Log().empty());
    // glass enables alpha blending but no alpha test.
    EXPECT_FALSE(mats->UsesAlphaTest(glass));
}

// A loading screen draws on its own thread while start-up goes on loading materials and scripts: the
// tables grow under the drawing thread's applies. (Run under tools/tsan-app.)
TEST_F(ApplyTest, ALoadingScreenThreadAppliesWhileTheMainThreadAddsMaterialsAndScripts) {
    std::atomic<bool> loading{true};
    std::atomic<int> applies{0};
    std::thread screen([&] {
        // The drawing thread writes its id into gRenderThreadID before it applies.
        gRenderThreadID.store(GetCurrentThreadId());
        // The loop keeps going until loading is over and at least two applies, one of each
        // material, have run.
        while (loading.load() || applies.load() < 2) {
            mats->ApplyMaterial(applies.load() % 2 == 0 ? glass : plain, 0);
            applies.fetch_add(1);
        }
    });
    std::vector<std::uint32_t> added;
    for (int i = 0; i < 300; ++i) {
        // Each opacity differs, so no material merges with another and each gets its own slot.
        added.push_back(mats->AddMaterial(Plain(-1, 0.001f * static_cast<float>(i), "loaded" + std::to_string(i))));
        // Built by appending: g++ 12 at -O3 warns falsely (stringop-overflow) on "s" + std::to_string(i).
        if (i % 10 == 0)
            mats->LoadScriptFromText(std::string("s").append(std::to_string(i)).append(".mtl"), "pass {\n}\n");
    }
    loading.store(false);
    screen.join();
    // The thread id is cleared so later tests do not see the joined thread as the render thread.
    gRenderThreadID = 0;

    EXPECT_GE(applies.load(), 2);
    ASSERT_EQ(std::set<std::uint32_t>(added.begin(), added.end()).size(), added.size());
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(mats->Get(added[static_cast<std::size_t>(i)])->name, "loaded" + std::to_string(i));
    // The two scripts of the fixture's set-up plus the 30 loaded here.
    EXPECT_EQ(mats->scripts.size(), 2u + 30u);
}

TEST_F(ApplyTest, ShadersStartWithTheMaterialAndEndingOneReappliesThePass) {
    Write("s.fx", "float4 vsMain() : POSITION { return 0; }\nfloat4 psMain() : COLOR { return 0; }\n");
    Register();
    CRkShaders shaders;
    shaders.Add(new CShader);
    mats->shaders = &shaders;
    // The shader file s.fx is compiled into the local shader table, which the manager uses through
    // mats->shaders.
    const std::int32_t s = shaders.GetShader("s", 0, nullptr);
    mats->Get(glass)->shaderConstants[0] = 0.5f;
    control->ClearLog();
    // Binding the vertex and pixel shaders comes first; the last call sends pixel constants from
    // register 4 on, three registers of four floats, starting with shaderConstants[0].
    mats->ApplyMaterial(glass, s);
    auto log = control->TakeLog();
    ASSERT_GE(log.size(), 8u);
    EXPECT_EQ(log[0].call, D3DCall::SetVertexShader);
    EXPECT_EQ(log[1].call, D3DCall::SetPixelShader);
    EXPECT_EQ(log.back().call, D3DCall::SetPixelShaderConstantF);
    EXPECT_EQ(log.back().index, 4u);
    EXPECT_EQ(log.back().floats.size(), 12u);
    EXPECT_EQ(log.back().floats[0], 0.5f);

    mats->ApplyMaterial(glass, s);
    EXPECT_TRUE(control->Log().empty());
    // Leaving the shader unbinds both shaders and then sends the pass again, because the device
    // state changed with the shader.
    mats->ApplyMaterial(glass, 0);
    log = control->TakeLog();
    ASSERT_EQ(log.size(), 7u);  // two shader unbinds, then the pass again
    EXPECT_EQ(log[0].call, D3DCall::SetPixelShader);
    EXPECT_EQ(log[2].call, D3DCall::SetTexture);

    mats->ResetCurrentMaterial();
    EXPECT_EQ(mats->currentMaterial, -1);
    EXPECT_EQ(mats->currentScript, -1);
    // The local shader table dies with the test, so the manager must not keep pointing at it.
    mats->shaders = nullptr;
}

// A material record of a scene export file.
std::vector<std::uint8_t> ExportRecord(const std::string& name, const std::vector<std::string>& textures,
                                       std::uint8_t flags0, std::uint8_t twoSided) {
    // The record body: the name, eight floats, the texture count and names, an 18-byte property
    // block and a count of data chunks.
    CByteWriter body;
    body.CString(name);
    // ARecordSetsColoursPropertiesTexturesAndRoundTrips reads 0.5 back as the first shader
    // constant, 8.0 as the power and 0.75 as the opacity.
    for (float f : {0.5f, 0.25f, 0.125f, 0.1f, 0.2f, 0.3f, 8.0f, 0.75f}) body.F32(f);
    body.U8(static_cast<std::uint8_t>(textures.size()));
    for (const auto& t : textures) body.CString(t);
    // Byte 0 holds flags0 and byte 2 the two-sided flag; the other bytes are zero.
    std::uint8_t block[18] = {flags0, 0, twoSided, 0, 0, 0, 0, 1};  // map DIFFUSE
    body.Bytes(block, sizeof block);
    body.I32(0);  // no data chunks
    CByteWriter out;
    // The length prefix counts its own four bytes as well as the body.
    out.I32(static_cast<std::int32_t>(body.Size() + 4));
    out.Bytes(body.Buffer().data(), body.Size());
    return out.Take();
}

class ExportTest : public MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        // Opaque is the first configuration and has no requirements; Glass asks for transparency,
        // two-sided faces and a diffuse map.
        Write("configList.mcfg", "Opaque {\n}\nGlass {\nPROPERTY = ALPHAX\nPROPERTY = \"2-SIDED\"\nMAP = DIFFUSE\n}\n");
        Write("metal.mtl", "needSorting = 1\nfullDiffuse = 1\n");
        Write("opaque.mtl", "");
        Write("glass.mtl", "needFaceSorting = 1\n");
        Write("hull.dds", AsString(MakeDds(2, 2)));
        Register();
    }

    std::string ScriptOfRecord(const std::string& name, std::uint8_t flags0 = 0, std::uint8_t twoSided = 0) {
        const auto bytes = ExportRecord(name, {}, flags0, twoSided);
        CByteReader r(bytes.data(), bytes.size());
        CMaterial m;
        EXPECT_EQ(m.LoadFromExport(r), static_cast<std::int32_t>(bytes.size()));
        // A valid record must be read exactly to its end.
        EXPECT_TRUE(r.AtEnd());
        return m.scriptName;
    }
};

TEST_F(ExportTest, TheNameOrTheConfigurationsChooseTheScript) {
    EXPECT_EQ(ScriptOfRecord("hull (mtl=Metal)"), "metal.mtl");
    EXPECT_EQ(ScriptOfRecord("hull (mtl=metal.mtl)"), "metal.mtl");
    // An "(mtl=" with no closing bracket is ignored, so the script comes from the configurations.
    EXPECT_EQ(ScriptOfRecord("hull (mtl=metal"), "opaque.mtl");
    EXPECT_EQ(ScriptOfRecord("window", 1, 1), "glass.mtl");
    // The two-sided flag is missing, so Glass does not match and the first configuration is taken.
    EXPECT_EQ(ScriptOfRecord("window", 1, 0), "opaque.mtl");  // no configuration matches: the first
    ASSERT_EQ(mats->configs.size(), 2u);
    EXPECT_EQ(mats->configs[1].Transparency(), 1);
    EXPECT_EQ(mats->configs[1].Property(2), 1);
    EXPECT_EQ(mats->configs[1].Map(1), 1);
}

TEST_F(ExportTest, ConfigurationsAlsoMatchOnTheFacetedByte) {
    // The first record makes the manager read the configuration list, which leaves two entries.
    ASSERT_EQ(ScriptOfRecord("window", 1, 1), "glass.mtl");  // reads the configuration list
    ASSERT_EQ(mats->configs.size(), 2u);
    TMaterialConfig faceted;
    faceted.bytes[4] = 1;
    faceted.script = "faceted.mtl";
    mats->configs.push_back(faceted);
    TMaterialConfig query;
    query.bytes[4] = 1;
    EXPECT_EQ(mats->SelectConfiguration(query), "faceted.mtl");
    query.bytes[4] = 0;
    EXPECT_EQ(mats->SelectConfiguration(query), "opaque.mtl");
    // Transparency and 2-SIDED as Glass has them, but faceted: no configuration matches, the first is taken.
    query.bytes[0] = 1;
    query.bytes[2] = 1;
    query.bytes[4] = 1;
    EXPECT_EQ(mats->SelectConfiguration(query), "opaque.mtl");
}

TEST_F(ExportTest, ARecordSetsColoursPropertiesTexturesAndRoundTrips) {
    // The record names two textures, hull.dds, which exists, and absent.dds, which does not.
    const auto bytes = ExportRecord("deck (mtl=metal)", {"hull.dds", "absent.dds"}, 0x7, 0);
    CByteReader r(bytes.data(), bytes.size());
    CMaterial m;
    ASSERT_EQ(m.LoadFromExport(r), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(m.name, "deck (mtl=metal)");
    EXPECT_EQ(m.opacity, 0.75f);
    // fullDiffuse of the script makes the diffuse white; ambient follows diffuse.
    EXPECT_EQ(m.colours.Diffuse.r, 1.0f);
    EXPECT_EQ(m.colours.Diffuse.a, 0.75f);
    EXPECT_EQ(m.colours.Ambient.a, 1.0f);
    EXPECT_EQ(m.shaderConstants[0], 0.5f);  // the constants keep the stored colour
    EXPECT_EQ(m.shaderConstants[7], 8.0f);
    EXPECT_TRUE(m.needSorting);
    EXPECT_EQ(m.exportProperties.bytes[0], 1);
    EXPECT_EQ(m.exportProperties.bytes[6], 1);
    EXPECT_EQ(m.exportProperties.bytes[7], 1);
    EXPECT_EQ(m.featureBits, 0x1u | 0x100u | 0x800u);
    EXPECT_EQ(m.numTex, 1);  // the missing texture is left out
    // The missing texture still keeps its name in its slot.
    EXPECT_EQ(m.textureNames[1], "absent.dds");

    CByteWriter out;
    // The saved copy must read back the same properties and power.
    m.SaveToExport(out);
    CByteReader again(out.Buffer().data(), out.Size());
    CMaterial copy;
    EXPECT_EQ(copy.LoadFromExport(again), static_cast<std::int32_t>(out.Size()));
    EXPECT_EQ(copy.exportProperties.bytes[7], 1);
    EXPECT_EQ(copy.colours.Power, 8.0f);
}

TEST_F(ExportTest, TruncatedRecordsAndMissingConfigurationsGiveMinusOne) {
    const auto bytes = ExportRecord("hull", {"a.dds"}, 0, 0);
    // Cuts inside the length prefix, inside the name, near the end and one byte short all give -1.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{9}, bytes.size() - 5, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        CByteReader r(bytes.data(), cut);
        CMaterial m;
        EXPECT_EQ(m.LoadFromExport(r), -1);
    }
    CMaterialManager empty;
    // A manager with no configurations and no texture loader fail the whole record as well; both
    // are restored afterwards for the fixture's teardown.
    gMaterialManager = &empty;
    SetTextureDirLoader(nullptr);
    CByteReader r(bytes.data(), bytes.size());
    CMaterial m;
    EXPECT_EQ(m.LoadFromExport(r), -1);
    gMaterialManager = mats.get();
    SetTextureDirLoader(loader.get());
}

TEST(RenderStateNames, LookupsFollowTheTables) {
    EXPECT_EQ(GetRenderStateByName("D3DRS_ALPHAREF"), static_cast<std::uint32_t>(D3DRS_ALPHAREF));
    EXPECT_EQ(GetRenderStateByName("D3DRS_WRAP15"), static_cast<std::uint32_t>(D3DRS_WRAP15));
    // A name must match a table entry in full; a prefix or another prefix is not enough.
    EXPECT_EQ(GetRenderStateByName("D3DRS_"), kUnknownState);
    EXPECT_EQ(GetRenderStateByName("XXXRS_ALPHAREF"), kUnknownState);
    EXPECT_EQ(GetRenderStateByName("D3DRS_SHADEMODE"), kUnknownState);  // not nameable
    EXPECT_EQ(GetTextureStageStateByName("D3DTSS_CONSTANT"), 32u);
    EXPECT_EQ(GetSamplerStateByName("D3DSAMP_MAXANISOTROPY"), 10u);
    EXPECT_EQ(GetStateValueByName("D3DBLEND_INVBLENDFACTOR"), 15);
    EXPECT_EQ(GetStateValueByName("D3DTOP_LERP"), 26);
    EXPECT_EQ(GetStateValueByName("NULL"), 0);
    EXPECT_EQ(GetStateValueByName("TRUE"), 1);
    // Value names match with their case, so "true" is unknown.
    EXPECT_EQ(GetStateValueByName("true"), -1);
    EXPECT_EQ(GetConfigValueByName("SPECULAR"), 3);
    EXPECT_EQ(GetConfigValueByName("REFRACTION"), 10);
    EXPECT_EQ(GetConfigValueByName("D3DTA_TEXTURE"), 2);
    EXPECT_EQ(GetConfigValueByName("D3DRS_CULLMODE"), 22);
    // Configuration values also accept plain numbers.
    EXPECT_EQ(GetConfigValueByName("12"), 12);
    EXPECT_EQ(GetConfigValueByName("0"), 0);
    EXPECT_EQ(GetConfigValueByName("bogus"), -1);
    CRenderStateSet set;
    // A new state set starts from the defaults checked here for one render state, one sampler and
    // one texture stage.
    EXPECT_EQ(set.renderStates[D3DRS_CULLMODE], 2u);
    EXPECT_EQ(set.renderStates[D3DRS_POINTSIZE_MAX], 0x46000000u);
    EXPECT_EQ(set.samplerStates[9][D3DSAMP_MAGFILTER], 1u);
    EXPECT_EQ(set.samplerStates[9][D3DSAMP_MIPFILTER], 0u);
    EXPECT_EQ(set.stageStates[5][D3DTSS_TEXCOORDINDEX], 5u);
}

// The developer tools read the device: one line per nameable render state, in the table's order, with
// whatever value the device holds.
TEST_F(RenderTest, TheRenderStatePrintGivesEveryNameableStatesDeviceValue) {
    device->SetRenderState(D3DRS_ALPHAREF, 128);
    device->SetRenderState(D3DRS_BLENDFACTOR, 0xFFFFFFFFu);
    // SHADEMODE has no name in the table, so its line must not appear.
    device->SetRenderState(D3DRS_SHADEMODE, 7);  // not nameable: not printed
    CLogCapture log;
    PrintDeviceRenderStates(device);
    const std::string text = log.Joined();
    // 63 lines in all, one for each nameable render state, starting with ZENABLE.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 63);
    EXPECT_EQ(text.find("D3DRS_ZENABLE = 0x"), 0u);
    EXPECT_NE(text.find("\nD3DRS_ALPHAREF = 0x80\n"), std::string::npos);
    EXPECT_NE(text.find("\nD3DRS_BLENDFACTOR = 0xFFFFFFFF\n"), std::string::npos);
    EXPECT_EQ(text.find("SHADEMODE"), std::string::npos);
    EXPECT_NE(text.find("\nD3DRS_BLENDOPALPHA = 0x"), std::string::npos);
    log.Clear();
    // A null device prints nothing.
    PrintDeviceRenderStates(nullptr);
    EXPECT_EQ(log.Joined(), "");
}

}  // namespace
