/*
 * Tests that build scene files with the ZLM writer or with WriteNodeFile, load them back through
 * LoadNodeFile, LoadNodeBuffer and LoadObjectNodes, and check the nodes, cameras, lights,
 * materials and indexes that come out. The SceneFiles fixture writes each file into a temporary
 * folder that the directory loader rescans, so a test loads by name as the engine would. Node
 * prototypes are freed before and after every test, so a kind registered by SetNodePrototype lives
 * for one test only. Later tests corrupt or truncate the bytes and expect the load to report
 * failure and hand back no root.
 */
#include "scene/SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "core/ByteStream.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "scene/Camera.h"
#include "scene/Controller.h"
#include "scene/Engine3D.h"
#include "scene/Lights.h"
#include "scene/NodeLoader.h"
#include "scene/ObjectNode.h"
#include "scene/SceneNode.h"
#include "support/TempDir.h"
#include "FakeRenderServices.h"
#include "SceneTestUtil.h"
#include "writers/ZlmWriter.h"

using skerrow::writers::WriteZlm;
using skerrow::writers::ZlmNode;

namespace {

// A node kind with a payload: an int32 that it reads after the base record and writes back.
struct PayloadNode : CSceneNode {
    // Each instance keeps the same deaths-free state; the prototype table uses this to renew
    // itself after a load.
    CSceneNode* CreateInstance() const override { return new PayloadNode(); }
    std::int32_t GetType() const override { return 17; }
    std::string GetTypeName() const override { return "PAYLOAD_NODE"; }
    // The four extra bytes are the int32 material number that SaveData writes after the base
    // record.
    std::int32_t GetChunkSize() const override { return CSceneNode::GetChunkSize() + 4; }
    bool SaveData(CByteWriter& out, const TMaterialTable& materials) const override {
        // Writes the file's table number for value, or -1 when CollectMaterials never entered it,
        // so an unknown material reads back as -1.
        out.I32(materials.count(value) ? materials.at(value) : -1);
        return true;
    }
    void CollectMaterials(TMaterialTable& materials) const override {
        // Registers the material with 0 as a placeholder; the writer fills in the file's number
        // before SaveData runs.
        materials[value] = 0;
        CSceneNode::CollectMaterials(materials);
    }
    CSceneNode* LoadFromChunk(CByteReader& record) override {
        // A negative result means the base record was short or malformed, and the kind gives up
        // before reading its payload.
        if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
        const std::int32_t fileIndex = record.I32();
        if (!record.Ok()) return nullptr;
        const auto& table = LoaderMaterialTable();
        // Maps the file's table number to the manager's entry; any number outside the table,
        // including -1, becomes -1.
        value = fileIndex >= 0 && static_cast<std::size_t>(fileIndex) < table.size() ? table[fileIndex] : -1;
        // Records the parent the loader is working under, so the round-trip test can check that
        // children load with their parent already made.
        parentSeen = LoaderCurrentParent();
        visible = 0;
        // Returns a fresh instance; the round-trip test checks that it takes the place of the
        // filled prototype in the table.
        return CreateInstance();
    }
    std::int32_t value = 0;
    CSceneNode* parentSeen = nullptr;
};

// An engine with recording services, a file table over a temporary folder, fresh prototype tables.
class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake shade creator writes into serviceLog, which the load test searches for material
        // calls.
        shadeCreator = new FakeShadeCreator(serviceLog);
        engine = std::make_unique<CEngine3D>(nullptr, nullptr, nullptr);
        // Read after the engine is made, since the cast takes whatever ei.mats holds at that
        // point.
        mats = static_cast<FakeMaterialManager*>(ei.mats);
        loader.AddDirectory(dir.Path().string(), false);
        // LoadNodeFile finds files by name through ei.dirLoader, so it must point at this folder
        // before any test loads.
        ei.dirLoader = &loader;
        // Clears prototypes left by an earlier test, so each test starts from the built-in kinds.
        FreeNodePrototypes();
    }
    void TearDown() override {
        FreeNodePrototypes();
        FreeControllerPrototypes();
        // The engine goes after the prototypes, and dirLoader is cleared before the loader member
        // is destroyed.
        engine.reset();
        ei.dirLoader = nullptr;
    }
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream f(dir.Path() / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the bytes before the rescan, so the loader sees the whole file.
        f.close();
        loader.RescanDirectory(dir.Path().string(), false);
    }
    CSceneNode* Load(const std::string& name) {
        CSceneNode* root = nullptr;
        // Tree mode with a byte limit of 0; a failed load leaves root null.
        LoadNodeFile(&root, name, false, 0);
        return root;
    }

    FakeServiceLog serviceLog;
    std::unique_ptr<CEngine3D> engine;
    FakeMaterialManager* mats = nullptr;
    skerrow::test::TempDir dir;
    CDirLoader loader;
};

// Scene holds Ship at (1, 2, 3) with one data chunk of tag 7 and a child Mast at z 5, then Rock at
// (9, 9, 9).
ZlmNode TwoModels() {
    ZlmNode root{0, "Scene", {0, 0, 0}, {}, {}};
    ZlmNode ship{0, "Ship", {1, 2, 3}, {{7, "abc"}}, {}};
    ship.children.push_back({0, "Mast", {0, 0, 5}, {}, {}});
    root.children.push_back(ship);
    root.children.push_back({0, "Rock", {9, 9, 9}, {}, {}});
    return root;
}

}  // namespace

TEST_F(SceneFiles, LoadsATreeOfNodesWithStateChunksCamerasAndLights) {
    Put("level.zlm", WriteZlm(TwoModels(), {"hull", "sail"}, {{"cut1"}}, {{"lamp", 1, 100.0f}}));
    const std::uint32_t camerasBefore = ei.cameraGroup->GetCount();
    // Asked for in upper case while written in lower case, so file lookup here must ignore case.
    CSceneNode* root = Load("LEVEL.zlm");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "Scene");
    ASSERT_EQ(root->NumChildren(), 2);
    CSceneNode* ship = root->GetChild(0);
    EXPECT_EQ(ship->name, "Ship");
    // Nodes come out of a load hidden, whatever the file held.
    EXPECT_EQ(ship->visible, 0);  // loading clears it
    ExpectNear(ship->motion.GetPosition(), {1, 2, 3});
    ASSERT_EQ(ship->dataChunks.size(), 1u);
    EXPECT_EQ(ship->dataChunks[0].tag, 7);
    EXPECT_EQ(std::string(ship->dataChunks[0].data.begin(), ship->dataChunks[0].data.end()), "abc");
    ASSERT_EQ(ship->NumChildren(), 1);
    EXPECT_EQ(ship->GetChild(0)->name, "Mast");
    EXPECT_EQ(ship->GetChild(0)->parent, ship);

    // The file's one camera joins the engine's camera group beside any that were already there.
    EXPECT_EQ(ei.cameraGroup->GetCount(), camerasBefore + 1);
    EXPECT_NE(ei.cameraGroup->FindIndex("cut1"), CCameraGroup::kNotFound);
    bool lampFound = false;
    for (std::uint32_t i = 0; i < ei.lightGroup->GetCount(); ++i)
        if (TLight* l = ei.lightGroup->Get(i); l && l->name == "lamp") lampFound = (l->light.Range == 200.0f);
    EXPECT_TRUE(lampFound);

    // Each file material entered the manager; the load gave its own references back.
    EXPECT_TRUE(serviceLog.Has("AddExportMaterial hull"));
    EXPECT_TRUE(serviceLog.Has("AddExportMaterial sail"));
    EXPECT_TRUE(serviceLog.Has("LoadMaterialCfgsOnce"));
    // The load must give back the material references it took while reading the file's table.
    EXPECT_TRUE(serviceLog.Has("Release 6"));
    EXPECT_TRUE(serviceLog.Has("Release 7"));
    DeleteSubtreeNow(root);
}

TEST_F(SceneFiles, CamerasOfAFileHoldNoRenderQueuesUntilANodeIsQueued) {
    // Minimal camera records, 30-odd bytes each: a camera costs what its own fields take, not the
    // thousand-entry queues a frame's culling fills.
    std::vector<skerrow::writers::ZlmCamera> cameras(200);
    for (std::size_t i = 0; i < cameras.size(); ++i) cameras[i].name = "cam" + std::to_string(i);
    Put("cams.zlm", WriteZlm(ZlmNode{0, "Scene", {0, 0, 0}, {}, {}}, {}, cameras));
    const std::uint32_t before = ei.cameraGroup->GetCount();
    CSceneNode* root = Load("cams.zlm");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(ei.cameraGroup->GetCount(), before + 200);
    for (std::uint32_t i = before; i < before + 200; ++i) {
        const CCamera* camera = ei.cameraGroup->Get(i);
        ASSERT_NE(camera, nullptr);
        // A camera made from a file record reserves nothing for its render queues.
        EXPECT_EQ(camera->renderQueue.capacity(), 0u) << i;
        EXPECT_EQ(camera->renderTQueue.capacity(), 0u) << i;
        EXPECT_EQ(camera->renderQueueSize, 0) << i;
    }

    // The first node queued makes the queue its culling needs, the other one stays empty.
    CCamera* camera = ei.cameraGroup->Get(before);
    // Queuing one node is enough to make the opaque queue at its initial size.
    camera->QueueNode(root, 1.0f);
    EXPECT_EQ(camera->renderQueueNum, 1);
    EXPECT_EQ(camera->renderQueueSize, CCamera::kInitialQueueSize);
    // The queue entry records the camera that queued it.
    EXPECT_EQ(camera->renderQueue[0].camera, camera);
    EXPECT_EQ(camera->renderTQueue.capacity(), 0u);
    DeleteSubtreeNow(root);
}

TEST_F(SceneFiles, MissingFilesAndWrongMagicLoadNothing) {
    CLogCapture log;
    // A non-null sentinel shows that a failed load leaves the caller's pointer as it was.
    CSceneNode* untouched = reinterpret_cast<CSceneNode*>(0x1);
    EXPECT_EQ(LoadNodeFile(&untouched, "absent.zlm", false, 0), nullptr);
    EXPECT_NE(log.Joined().find("File not found: absent.zlm"), std::string::npos);

    std::vector<std::uint8_t> bytes = WriteZlm({0, "only", {}, {}, {}});
    // Changes one byte of the file's magic text, which the loader reports as a wrong version.
    bytes[12] = 'S';  // "ZLMEXPORS"
    Put("bad.zlm", bytes);
    EXPECT_EQ(LoadNodeFile(&untouched, "bad.zlm", false, 0), nullptr);
    EXPECT_EQ(untouched, reinterpret_cast<CSceneNode*>(0x1));
    EXPECT_NE(log.Joined().find("Incorrect version of file bad.zlm"), std::string::npos);
}

TEST_F(SceneFiles, EmptyTablesAndOnePlainRecordGiveOnePlainNode) {
    const std::vector<std::uint8_t> bytes = WriteZlm({0, "solo", {}, {}, {}});
    // Header 14, three counts of 4 each, then a base record of 73 + n with n = 4 for "solo": 103
    // bytes.
    EXPECT_EQ(bytes.size(), 14u + 12u + 73u + 4u);  // header, three counts, a base record of 73 + n
    Put("solo.zlm", bytes);
    CSceneNode* root = Load("solo.zlm");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(), 0);
    EXPECT_EQ(root->NumChildren(), 0);
    // 73 + 4 for the four letters of "solo", matching the record that was read.
    EXPECT_EQ(root->GetChunkSize(), 77);
    DeleteSubtreeNow(root);
}

TEST_F(SceneFiles, WriterRoundTripWithPayloadsAndMaterialNumbers) {
    // Registered after SetUp freed the tables, so kind 17 loads through this prototype for this
    // test only.
    SetNodePrototype(17, new PayloadNode());
    const std::int32_t hull = mats->Add("hull");
    const std::int32_t deck = mats->Add("deck");

    CSceneNode root;
    root.name = "root";
    auto* object = new CObjectNode();
    object->name = "ship_root";
    root.AddChild(object);
    auto* a = new PayloadNode();
    a->name = "a";
    a->value = deck;
    a->dataChunks.push_back({3, 2, {9, 8}});
    a->motion.SetPosition({4, 5, 6});
    object->AddChild(a);
    auto* b = new PayloadNode();
    b->name = "b";
    b->value = hull;
    a->AddChild(b);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteNodeFile(&root, bytes));
    CByteReader header(bytes.data(), bytes.size());
    // The first int32 of a written file is its total length.
    EXPECT_EQ(header.I32(), static_cast<std::int32_t>(bytes.size()));
    Put("saved.zlm", bytes);

    CSceneNode* loaded = Load("saved.zlm");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->NumChildren(), 1);
    CSceneNode* plain = loaded->GetChild(0);
    // Comes back as a plain node, type 0, with its name kept.
    EXPECT_EQ(plain->GetType(), 0);  // the object node comes back as a plain node
    EXPECT_EQ(plain->name, "ship_root");
    ASSERT_EQ(plain->NumChildren(), 1);
    auto* la = dynamic_cast<PayloadNode*>(plain->GetChild(0));
    ASSERT_NE(la, nullptr);
    // The loader exposes the plain node as current parent while the child's record is read.
    EXPECT_EQ(la->parentSeen, plain);
    ExpectNear(la->motion.GetPosition(), {4, 5, 6});
    ASSERT_EQ(la->dataChunks.size(), 1u);
    EXPECT_EQ(la->dataChunks[0].data, (std::vector<std::uint8_t>{9, 8}));
    auto* lb = dynamic_cast<PayloadNode*>(la->GetChild(0));
    ASSERT_NE(lb, nullptr);
    // Material numbers go through the file's table and back to the manager's (re-used) entries.
    ASSERT_EQ(la->value, deck);
    // deck and hull were written as file numbers and mapped back to the manager's same entries.
    ASSERT_EQ(lb->value, hull);
    // The prototype handed its filled self out and a fresh one took its place.
    EXPECT_NE(GetNodePrototype(17), lb);
    EXPECT_TRUE(IsTemplate(GetNodePrototype(17)));
    EXPECT_FALSE(IsTemplate(lb));
    DeleteSubtreeNow(loaded);

    // A material the manager no longer holds cannot be written.
    mats->refs[static_cast<std::size_t>(hull)] = 0;
    EXPECT_FALSE(WriteNodeFile(&root, bytes));
    // root is a stack node: its children are copied out, unlinked, then deleted one by one.
    const std::vector<CSceneNode*> own = root.children;
    root.DeleteChildren();
    for (CSceneNode* c : own) DeleteSubtreeNow(c);
}

TEST_F(SceneFiles, SaveNodeFileWritesTheFile) {
    CSceneNode root;
    root.name = "r";
    const std::string path = (dir.Path() / "out.zlm").string();
    ASSERT_TRUE(SaveNodeFile(path, &root));
    // SaveNodeFile writes behind the loader's back, so the folder must be rescanned before loading
    // by name.
    loader.RescanDirectory(dir.Path().string(), false);
    CSceneNode* loaded = Load("out.zlm");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->name, "r");
    DeleteSubtreeNow(loaded);
    // A path in folders that don't exist makes the save return false.
    EXPECT_FALSE(SaveNodeFile((dir.Path() / "no" / "such" / "dir.zlm").string(), &root));
}

TEST_F(SceneFiles, KindsWithoutPrototypesLoadAsPlainNodesAndTemplatesGoByName) {
    int templateDeaths = 0;
    struct Marked : CSceneNode {
        explicit Marked(int* d = nullptr) : deaths(d) {}
        ~Marked() override {
            if (deaths) ++*deaths;
        }
        CSceneNode* CreateInstance() const override { return new Marked(); }
        int* deaths;
    };
    // Template names ignore case: the second registration replaces the first and deletes it.
    RegisterNodeTemplate("oilStain", new Marked(&templateDeaths));
    RegisterNodeTemplate("OILSTAIN", new Marked());  // replaces and deletes the first
    EXPECT_EQ(templateDeaths, 1);

    ZlmNode root{0, "root", {}, {}, {}};
    // Kinds 2, 200, 250 and -1 have no prototype in this test and must load as plain nodes.
    for (std::int32_t kind : {2, 200, 250, -1}) root.children.push_back({kind, "k", {}, {}, {}});
    // Kind 1 with a name matching a template is made from that template.
    root.children.push_back({1, "OilStain", {}, {}, {}});
    root.children.push_back({9, "obj", {}, {}, {}});
    Put("kinds.zlm", WriteZlm(root));
    CSceneNode* loaded = Load("kinds.zlm");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->NumChildren(), 6);
    for (int i = 0; i < 4; ++i) {
        const CSceneNode& child = *loaded->GetChild(i);
        EXPECT_EQ(typeid(child), typeid(CSceneNode)) << i;
    }
    EXPECT_NE(dynamic_cast<Marked*>(loaded->GetChild(4)), nullptr);
    // The loaded node is a new Marked, not the registered template itself.
    EXPECT_NE(FindNodeTemplate("oilstain"), loaded->GetChild(4));
    EXPECT_EQ(loaded->GetChild(5)->GetType(), NODE_OBJECT);
    DeleteSubtreeNow(loaded);
}

TEST_F(SceneFiles, ObjectNodesWrapEachModelAtTheIdentityPlacement) {
    Put("bundle.zlm", WriteZlm(TwoModels()));
    CSceneNode* root = nullptr;
    // Each top-level child of the file's root is wrapped in an object node named after it plus
    // "_root".
    LoadObjectNodes("bundle.zlm", &root);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->NumChildren(), 2);
    const char* names[2] = {"Ship_root", "Rock_root"};
    const char* models[2] = {"Ship", "Rock"};
    for (int i = 0; i < 2; ++i) {
        auto* object = dynamic_cast<CObjectNode*>(root->GetChild(static_cast<std::size_t>(i)));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->name, names[i]);
        ASSERT_EQ(object->NumChildren(), 1);
        CSceneNode* model = object->GetChild(0);
        EXPECT_EQ(model->name, models[i]);
        // The model is owned by its wrapper, and the wrapper places it at the identity, dropping
        // Ship's (1, 2, 3) and Rock's (9, 9, 9).
        EXPECT_EQ(model->owner, object);
        ExpectNear({model->world._41, model->world._42, model->world._43}, {0, 0, 0});
    }
    // The mast keeps its own placement below the model.
    EXPECT_FLOAT_EQ(root->GetChild(0)->GetChild(0)->GetChild(0)->world._43, 5.0f);
    DeleteSubtreeNow(root);
}

TEST_F(SceneFiles, IndexModeRecordsModelsWithoutBuildingNodes) {
    const std::vector<std::uint8_t> bytes = WriteZlm(TwoModels(), {"hull"}, {{"cam"}});
    Put("bundle.zlm", bytes);
    const std::uint32_t camerasBefore = ei.cameraGroup->GetCount();
    CSceneNode* root = nullptr;
    // Index mode returns a table of where models lie in the file and leaves root null.
    std::unique_ptr<TSceneIndex> index = LoadNodeFile(&root, "bundle.zlm", true, 0);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(root, nullptr);
    ASSERT_EQ(index->models.size(), 2u);
    // Keys are the lower-case wrapper names, numbered in file order.
    EXPECT_EQ(index->ordinals.at("ship_root"), 0);
    EXPECT_EQ(index->ordinals.at("rock_root"), 1);
    // The extent of a model spans its record and its subtree; loading it alone gives the model.
    const TSceneIndex::TExtent ship = index->models.at("ship_root");
    CByteReader reader(bytes.data() + ship.offset, static_cast<std::size_t>(ship.size));
    CSceneNode* model = nullptr;
    // LoadNodeRecord returns the bytes it consumed, which must equal the stored extent.
    EXPECT_EQ(LoadNodeRecord(&model, reader), ship.size);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "Ship");
    EXPECT_EQ(model->NumChildren(), 1);
    DeleteSubtreeNow(model);
    EXPECT_EQ(index->materialCount, 1);
    // The camera table starts at this fixed offset for this file with its one material.
    EXPECT_EQ(index->camerasOffset, 18 + 4 + 60);
    // Index mode still loads the file's cameras.
    EXPECT_EQ(ei.cameraGroup->GetCount(), camerasBefore + 1);

    // A byte limit that ends after the materials: the table only.
    std::unique_ptr<TSceneIndex> limited = LoadNodeFile(&root, "bundle.zlm", true, index->camerasOffset);
    ASSERT_NE(limited, nullptr);
    EXPECT_TRUE(limited->models.empty());
    EXPECT_EQ(limited->materialTable.size(), 1u);
    EXPECT_EQ(ei.cameraGroup->GetCount(), camerasBefore + 1);

    // Each index holds its materials until its owner gives them back, once.
    const std::int32_t hull = index->materialTable.at(0);
    ASSERT_EQ(limited->materialTable.at(0), hull);
    // Each of the two indexes holds one reference to hull.
    EXPECT_EQ(mats->refs[hull], 2);
    ReleaseIndexMaterials(*index);
    ReleaseIndexMaterials(*limited);
    // A second release of the same index finds its table empty and gives nothing back.
    ReleaseIndexMaterials(*limited);
    EXPECT_EQ(mats->refs[hull], 0);
    EXPECT_TRUE(index->materialTable.empty());
}

TEST_F(SceneFiles, LoadSceneReplacesTheEngineRoot) {
    Put("a.zlm", WriteZlm({0, "first", {}, {}, {}}));
    engine->LoadScene("a.zlm");
    ASSERT_NE(engine->root, nullptr);
    EXPECT_EQ(engine->root->name, "first");
    Put("b.zlm", WriteZlm({0, "second", {}, {}, {}}));
    engine->LoadScene("b.zlm");
    EXPECT_EQ(engine->root->name, "second");
    // The old root is not deleted at once; it waits on the engine's deferred-deletion list.
    EXPECT_EQ(engine->pendingDeletes.size(), 1u);
}

// --- Corrupt files ------------------------------------------------------------------------------------------

TEST_F(SceneFiles, EveryTruncationOfAFileIsRefused) {
    // A file with every section filled, so some cut lands in each of them.
    const std::vector<std::uint8_t> full = WriteZlm(TwoModels(), {"hull"}, {{"cam"}}, {{"lamp"}});
    // n runs from 0 to one byte short of the whole file, and every one of these lengths must fail.
    for (std::size_t n = 0; n < full.size(); ++n) {
        // An exact-size heap copy, so a read past the end is caught.
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[n]);
        std::copy_n(full.begin(), n, bytes.get());
        CSceneNode* root = nullptr;
        bool ok = true;
        for (bool indexMode : {false, true}) {
            // The same buffer is tried in tree mode and in index mode; both must report failure
            // and give no root.
            LoadNodeBuffer(&root, bytes.get(), n, "cut.zlm", indexMode, false, &ok);
            ASSERT_FALSE(ok) << n;
            ASSERT_EQ(root, nullptr) << n;
        }
    }
    const std::uint32_t cameras = ei.cameraGroup->GetCount();
    // A load that fails must not add any cameras, even ones read before the cut.
    EXPECT_EQ(cameras, 0u);  // no partial file added any
    bool ok = false;
    CSceneNode* root = nullptr;
    // The whole file still loads, so the failures come from the cuts alone.
    LoadNodeBuffer(&root, full.data(), full.size(), "whole.zlm", false, false, &ok);
    EXPECT_TRUE(ok);
    DeleteSubtreeNow(root);
}

TEST_F(SceneFiles, OversizedCountsSizesAndNestingAreRefused) {
    const std::vector<std::uint8_t> good = WriteZlm(TwoModels());
    // 14 for the header plus the three counts of 4 each: the root record starts at byte 26.
    const std::size_t rootRecord = 14 + 4 + 4 + 4;
    // The root record takes 73 + 5 for the name "Scene", so Ship's record starts at byte 104.
    const std::size_t shipRecord = rootRecord + 73 + 5;
    struct Case {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    };
    // Each case writes one int32 over a field of a good file; each value is out of range or too
    // large for the bytes.
    const Case cases[] = {
        {"material count", 14, 0x7FFFFFFF},
        {"negative material count", 14, -1},
        {"camera count", 18, 1000000},
        {"light count", 22, 0x40000000},
        {"root own size", rootRecord + 4, 0x7FFFFFF0},
        {"root own size too small", rootRecord + 4, 20},
        {"child count", rootRecord + 8, 0x7FFFFFFF},
        {"negative child count", rootRecord + 8, -3},
        {"chunk count", shipRecord + 12 + 5 + 56, 0x10000000},
        {"chunk length", shipRecord + 12 + 5 + 56 + 8, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.value) >> (8 * i));
        bool ok = true;
        CSceneNode* root = nullptr;
        LoadNodeBuffer(&root, bytes.data(), bytes.size(), "bad.zlm", false, false, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(root, nullptr) << c.what;
    }

    // A name without its terminating zero inside the own record.
    std::vector<std::uint8_t> unterminated = good;
    // Overwrites the zero after the five letters of "Scene", so the name runs on into the fields
    // after it.
    unterminated[rootRecord + 12 + 5] = 'X';
    bool ok = true;
    CSceneNode* root = nullptr;
    LoadNodeBuffer(&root, unterminated.data(), unterminated.size(), "bad.zlm", false, false, &ok);
    EXPECT_FALSE(ok);

    // Nesting deeper than the loader follows.
    ZlmNode deep{0, "n", {}, {}, {}};
    // kMaxNodeDepth + 5 wrappers around one leaf, a chain deeper than the loader follows.
    for (int i = 0; i < kMaxNodeDepth + 5; ++i) {
        ZlmNode parent{0, "n", {}, {}, {}};
        parent.children.push_back(std::move(deep));
        deep = std::move(parent);
    }
    const std::vector<std::uint8_t> deepBytes = WriteZlm(deep);
    LoadNodeBuffer(&root, deepBytes.data(), deepBytes.size(), "deep.zlm", false, false, &ok);
    EXPECT_FALSE(ok);
    // Index mode walks the same nesting and must refuse it too.
    LoadNodeBuffer(&root, deepBytes.data(), deepBytes.size(), "deep.zlm", true, false, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(SceneFiles, ACorruptRecordLeavesAFreshPrototype) {
    SetNodePrototype(17, new PayloadNode());
    CSceneNode* before = GetNodePrototype(17);
    // The writer gives kind 17 only a base record, so PayloadNode's read of its int32 runs past
    // the record.
    ZlmNode root{17, "p", {}, {}, {}};  // kind 17 without its payload: the kind's reader fails
    const std::vector<std::uint8_t> bytes = WriteZlm(root);
    bool ok = true;
    CSceneNode* out = nullptr;
    LoadNodeBuffer(&out, bytes.data(), bytes.size(), "p.zlm", false, false, &ok);
    EXPECT_FALSE(ok);
    // After a failed kind read the table holds a new, empty prototype instead of the half-filled
    // one.
    EXPECT_NE(GetNodePrototype(17), before);
    EXPECT_TRUE(GetNodePrototype(17)->name.empty());
}

// --- Controllers ------------------------------------------------------------------------------------------

TEST(ControllerPrototypes, UnknownKindsLoadThroughTheBaseAndEveryLoadRenews) {
    // Kinds 0, 100 and -5, then 0 again, so renewal is checked after kind 0 was already used once.
    for (std::int32_t kind : {0, 100, -5, 0}) {
        CByteWriter out;
        out.I32(kind);
        // A record of kind, size and one int32: 12 bytes, which CreateController returns and
        // leaves the reader after.
        out.I32(12);
        out.I32(0);
        CByteReader reader(out.Buffer().data(), out.Size());
        CControler* c = nullptr;
        EXPECT_EQ(CreateController(&c, reader), 12) << kind;
        ASSERT_NE(c, nullptr) << kind;
        EXPECT_EQ(c->refCount, 1);
        // Each load hands out the base prototype and puts a new one in its place.
        EXPECT_NE(GetControllerPrototype(0), c);
        EXPECT_EQ(reader.Tell(), 12u);
        c->Release();
    }
    CByteWriter tooLong;
    tooLong.I32(0);
    // A size of 400 is larger than the 8 bytes present, so the load returns -1 and sets the out
    // pointer to null.
    tooLong.I32(400);
    CByteReader reader(tooLong.Buffer().data(), tooLong.Size());
    CControler* c = reinterpret_cast<CControler*>(0x1);
    EXPECT_EQ(CreateController(&c, reader), -1);
    EXPECT_EQ(c, nullptr);
    FreeControllerPrototypes();
}

namespace {

// A part whose payload is its local box: min and max, six floats.
struct BoxedPart : CSceneNode {
    CSceneNode* CreateInstance() const override { return new BoxedPart(); }
    std::int32_t GetType() const override { return 18; }
    // Six float32 values after the base record: 24 bytes.
    std::int32_t GetChunkSize() const override { return CSceneNode::GetChunkSize() + 24; }
    bool SaveData(CByteWriter& out, const TMaterialTable&) const override {
        for (const D3DXVECTOR3* v : {&min, &max}) {
            out.F32(v->x);
            out.F32(v->y);
            out.F32(v->z);
        }
        return true;
    }
    CSceneNode* LoadFromChunk(CByteReader& record) override {
        if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
        for (D3DXVECTOR3* v : {&min, &max}) {
            v->x = record.F32();
            v->y = record.F32();
            v->z = record.F32();
        }
        if (!record.Ok()) return nullptr;
        hasBox = 1;
        box.SetFromMinMax(max, min);
        visible = 0;
        return CreateInstance();
    }
    D3DXVECTOR3 min{0, 0, 0}, max{0, 0, 0};
};

}  // namespace

// Saves two models with one boxed part each, then loads them as object nodes and checks the boxes
// they get.
TEST_F(SceneFiles, SavedModelsLoadAsObjectNodesWithBoundaries) {
    SetNodePrototype(18, new BoxedPart());
    CSceneNode root;
    root.name = "bundle";
    for (int i = 0; i < 2; ++i) {
        auto* model = new CSceneNode();
        model->name = i == 0 ? "Tower" : "Pier";
        // The model's x of 100 or 200 doesn't reach the part's box, since the wrapper places the
        // model at the identity.
        model->motion.SetPosition({100.0f * static_cast<float>(i + 1), 0, 0});  // dropped by the wrapper
        auto* part = new BoxedPart();
        part->name = "part";
        part->min = {-1, -2, 0};
        // z spans 0 to 10 for the first model and 0 to 20 for the second.
        part->max = {1, 2, 10.0f * static_cast<float>(i + 1)};
        part->motion.SetPosition({0, 5, 0});
        model->AddChild(part);
        root.AddChild(model);
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteNodeFile(&root, bytes));
    Put("models.zlm", bytes);

    CSceneNode* loaded = nullptr;
    LoadObjectNodes("models.zlm", &loaded);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->NumChildren(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* object = dynamic_cast<CObjectNode*>(loaded->GetChild(static_cast<std::size_t>(i)));
        ASSERT_NE(object, nullptr);
        CSceneNode* part = object->GetChild(0)->GetChild(0);
        ASSERT_NE(dynamic_cast<BoxedPart*>(part), nullptr);
        ASSERT_EQ(part->hasBox, 1);
        // The box centre z is half of max z: 5 and 10; y is 5 from the part's own position.
        ExpectNear(part->box.worldCentre, {0, 5, 5.0f * static_cast<float>(i + 1)});
        ASSERT_EQ(object->hasBox, 1);
        // The object's box matches its one part; half-extent y is 2, from -2 to 2.
        ExpectNear(object->box.worldCentre, {0, 5, 5.0f * static_cast<float>(i + 1)});
        EXPECT_FLOAT_EQ(object->box.halfExtents[1], 2.0f);
    }
    DeleteSubtreeNow(loaded);
    // root is a stack node, so its children are unlinked and then deleted one by one.
    const std::vector<CSceneNode*> own = root.children;
    root.DeleteChildren();
    for (CSceneNode* c : own) DeleteSubtreeNow(c);
}
