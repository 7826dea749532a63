// The object meshes of the game's object kinds and the islands: loaded into one tree outside the
// scene at start-up and filed by name, or, for cooked islands, read from the package on demand.

#include "app/ObjectMeshes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/App.h"
#include "app/LoadingTimes.h"
#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/ConfigTree.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "render/OilStainNode.h"
#include "render/PointLightNode.h"
#include "render/RainRootNode.h"
#include "render/Water.h"
#include "scene/Engine3D.h"
#include "scene/GroupedMeshNode.h"
#include "scene/MeshNode.h"
#include "scene/NodeLoader.h"
#include "scene/ObjectNode.h"
#include "scene/Physics.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "scene/ShapeBuildTime.h"

namespace {

// The cooked package names. When kMeshesCooked is found, every object mesh comes from it and the
// islands come from kIslandsCooked; otherwise the loose .zlm and .group files are loaded.
constexpr const char* kMeshesCooked = "objects_meshesCooked.zlm";
constexpr const char* kIslandsCooked = "objects_islandsCooked.zlm";
constexpr std::string_view kIslandPrefix = "island_";
constexpr std::string_view kRootSuffix = "_root";

// The length check makes any name shorter than the prefix false at once, so "isl" never matches;
// the comparison ignores letter case.
bool HasIslandPrefix(std::string_view name) {
    return name.size() >= kIslandPrefix.size() && EqualsNoCase(name.substr(0, kIslandPrefix.size()), kIslandPrefix);
}

// Moves the object nodes of a loaded wrapper under the objects root and deletes the wrapper.
void AdoptObjectNodes(CSceneNode* wrapper, CSceneNode* objectsRoot) {
    if (wrapper == nullptr) return;
    // Each pass takes the front child, and the loop ends only because Detach takes that child out
    // of wrapper->children.
    while (wrapper->NumChildren() > 0) {
        CSceneNode* object = wrapper->children.front();
        object->Detach();
        objectsRoot->AddChild(object);
    }
    // The wrapper is freed only once it is empty, so the adopted objects outlive it.
    DeleteSubtreeNow(wrapper);
}

// Every stain name, island or not, gets its own COilStainNode template.
void RegisterTemplates() {
    SetNodePrototype(NODE_GROUPED_MESH, new CGroupedMeshNode());
    RegisterNodeTemplate("voda", new CWaterNode());
    RegisterNodeTemplate("pointLight", new CPointLightNode());
    for (const char* stain : {"oilStain", "acidStain", "island_oilStain", "island_acidStain"})
        RegisterNodeTemplate(stain, new COilStainNode());
    RegisterNodeTemplate("rainRoot", new CRainRootNode());
    RegisterNodeTemplate("sonar", new CMeshVodorovnyNode());
}

}  // namespace

// Undoes what CreateTree built (see LoadMeshes) before the subtree is freed; a null node is
// ignored.
void TSceneTreeDeleter::operator()(CSceneNode* node) const {
    if (node == nullptr) return;
    node->UnCreateTree();
    DeleteSubtreeNow(node);
}

// Fills a fresh objectsRoot from the loose files or from the cooked package, builds buffers once
// for the whole tree, then files each child under its lowercase name. Always returns 0; parse
// errors from group files propagate as exceptions.
int CApp::LoadMeshes() {
    ClearShapeBuildTime();
    const double start = GetLoadingTime();
    double step = start;
    InitNodePrototypes();
    RegisterTemplates();

    objectsRoot.reset(new CSceneNode());
    objectsRoot->name = "objects";
    // The root is registered before any group is created, so CreateIslandGroup can search and
    // extend it.
    SetGroupObjectRoot(objectsRoot.get());

    const bool cm = dirLoader.FindFile(kMeshesCooked).Valid();
    const bool ci = dirLoader.FindFile(kIslandsCooked).Valid();
    const bool cim = dirLoader.FindFile(kIslandIndexFile).Valid();
    // The package, the island package and the index belong together. A mix, e.g. both packages
    // without the index (present 2), is reported as critical, yet the path below is chosen by cm
    // alone.
    const int present = int(cm) + int(ci) + int(cim);
    SOFT_CHECK_SITE(REPORT_CRITICAL, present == 3 || present == 0, "(cm+ci+cim)==3 || (cm+ci+cim)==0", "app", 0)
        .Verify();

    if (!cm) {
        std::vector<CFileHandle> files;
        dirLoader.FindAllWithExtension(&files, "zlm", true);
        for (const CFileHandle& fh : files) {
            const std::string name = ToLowerCopy(fh->name);
            // Names are compared without extension, since ".zlm" is appended below. The cooked
            // files are skipped even when found.
            if (name == "objects_meshescooked" || name == "objects_islandscooked") continue;
            if (!name.starts_with("objects_") && !name.starts_with("_")) continue;
            CSceneNode* wrapper = nullptr;
            LoadObjectNodes(fh->name + ".zlm", &wrapper);
            AdoptObjectNodes(wrapper, objectsRoot.get());
        }
        char label[96];
        // snprintf cuts the label to 95 characters rather than overrunning it.
        std::snprintf(label, sizeof label, "  - object_*.zlm file loading, shape pp took %.2fs", GetShapeBuildTime());
        LogLoadingTime(step, label);
        step = GetLoadingTime();
        // Groups are made after the loose objects, so a group can replace a loose island object of
        // the same name.
        dirLoader.FindAllWithExtension(&files, "group", true);
        for (const CFileHandle& fh : files) CreateIslandGroup(fh.GetEntry());
        LogLoadingTime(step, "  - group create");
    } else {
        CSceneNode* wrapper = nullptr;
        LoadObjectNodes(kMeshesCooked, &wrapper);
        AdoptObjectNodes(wrapper, objectsRoot.get());
        LogLoadingTime(step, "  - objects_meshesCooked.zlm file loading");
        step = GetLoadingTime();
        LoadIslandIndex(cim);
        LogLoadingTime(step, "  - island cooked file parsing");
    }

    step = GetLoadingTime();
    objectsRoot->CreateTree();
    LogLoadingTime(step, "  - vb&ib creation");
    step = GetLoadingTime();
    // Keys are lowercase, so of two children whose names differ only in case, the later one wins.
    for (CSceneNode* child : objectsRoot->children)
        if (child) objectMeshes[ToLowerCopy(child->name)] = child;
    LogLoadingTime(step, "  - sort meshes");
    return 0;
}

// With a usable index, LoadNodeFile skips the header it names and its model and ordinal tables are
// replaced by the index entries. Without one, the tables LoadNodeFile built itself are kept.
void CApp::LoadIslandIndex(bool indexFilePresent) {
    TIslandIndexFile file;
    bool useFile = false;
    if (indexFilePresent) {
        const CFileHandle package = dirLoader.FindFile(kIslandsCooked);
        // A missing package gives -1, and useFile then stays false because packageSize must be
        // positive.
        const std::int64_t packageSize = package.Valid() ? dirLoader.GetFileSize(package) : -1;
        void* raw = nullptr;
        const std::int32_t n =
            LoadFileIntoMemory(&dirLoader, &raw, false, 0x7FFFFFFF, 0, dirLoader.FindFile(kIslandIndexFile));
        // Owning the buffer here frees it on every path out of this block.
        std::unique_ptr<std::uint8_t[]> bytes(static_cast<std::uint8_t*>(raw));
        // A corrupt index is not used: the package is scanned instead.
        useFile =
            n >= 0 && packageSize > 0 && ParseIslandIndex(bytes.get(), static_cast<std::size_t>(n), packageSize, file);
    }
    islandIndex = LoadNodeFile(nullptr, kIslandsCooked, true, useFile ? file.headerBytes : 0);
    // Nothing more to do when the package failed to load or when its own tables are kept.
    if (!islandIndex || !useFile) return;
    islandIndex->models.clear();
    islandIndex->ordinals.clear();
    std::int32_t ordinal = 0;
    // Ordinals count from 0 in file order. A repeated name takes the later entry's extent and
    // ordinal: for names a, b, a, a gets 2 and b gets 1.
    for (const TIslandIndexFile::TEntry& e : file.entries) {
        islandIndex->models[e.name] = TSceneIndex::TExtent{e.offset, e.size};
        islandIndex->ordinals[e.name] = ordinal++;
    }
}

CSceneNode* CApp::CreateIslandGroup(const CFileEntry& groupFile) {
    // The disk path is preferred and lowercased, so groupName is lowercase too.
    const std::string path = ToLowerCopy(groupFile.diskPath.empty() ? groupFile.filePath : groupFile.diskPath);
    std::string directory, groupName, extension;
    SplitPath(path, directory, groupName, extension);
    DebugPrintf("Creating group %s", groupName.c_str());

    const CFileHandle fh{groupFile.index, &dirLoader};
    if (!SOFT_CHECK_SITE(REPORT_CRITICAL, fh.Valid(), "fh.Valid()", "app", 0).Ok()) return nullptr;
    void* raw = nullptr;
    const std::int32_t n = LoadFileIntoMemory(&dirLoader, &raw, true, 0x7FFFFFFF, 0, fh);
    std::unique_ptr<char[]> text(static_cast<char*>(raw));
    if (n < 0 || !text) return nullptr;
    // DeleteConfigSection frees the parsed tree on every return or throw.
    std::unique_ptr<CConfigSection, void (*)(CConfigSection*)> config(nullptr, &DeleteConfigSection);
    try {
        config.reset(ParseConfig(text.get()));
    } catch (CConfigParseError& e) {
        e.fileName = path;
        DebugPrintf("parsing failed");
        throw;
    }
    if (!config) return nullptr;

    TIslandGroup group;
    if (!ReadIslandGroup(*config, groupName, group)) {
        DebugPrintf(" .. failed\n");
        return nullptr;
    }
    // The parsed text is freed as soon as the group has been read.
    config.reset();

    // The object stays owned by the smart pointer until it is added to the root. The grouped mesh
    // becomes the object's child at once.
    auto object = std::make_unique<CObjectNode>();
    // The name takes the "island_<group>_root" form that CreateObjectMesh builds its keys in.
    object->name = "island_" + groupName + "_root";
    auto* grouped = new CGroupedMeshNode();
    grouped->name = "island_" + groupName;
    std::vector<TGroupPlacement> placements;
    placements.reserve(group.placements.size());
    for (const TIslandPlacement& p : group.placements) placements.push_back(p.ToGroupPlacement());
    grouped->MergeGroupObjects(placements, group.snap);
    object->AddChild(grouped);

    // A group replaces a loose island object of its name.
    std::vector<CSceneNode*> found;
    objectsRoot->CollectNodesIf(&NameEqualsNoCase, found, object->name.c_str());
    // More than one match gets a trivial report, and only the first match is replaced.
    SOFT_CHECK_SITE(REPORT_TRIVIAL, found.size() <= 1, "searchResult.size()<=1", "app", 0).Verify();
    if (!found.empty()) {
        found.front()->Detach();
        DeleteSubtreeNow(found.front());
    }
    // The boundary is computed after the grouped mesh has been attached, so it covers the merged
    // placements.
    CObjectNode::UpdateBoundary(object.get());
    CSceneNode* result = object.release();
    objectsRoot->AddChild(result);
    DebugPrintf(" .. ok\n");
    return result;
}

CSceneNode* CApp::BuildIsland(const std::uint8_t* record, std::size_t size) {
    CByteReader reader(record, size);
    CSceneNode* loaded = nullptr;
    // The island package's material table is installed only around this one record load, so later
    // loads do not use it.
    SetLoaderMaterialTable(islandIndex->materialTable);
    const std::int32_t used = LoadNodeRecord(&loaded, reader, 0);
    SetLoaderMaterialTable({});
    if (used < 0 || loaded == nullptr) return nullptr;

    auto* object = new CObjectNode();
    // For example, a loaded node "island_reef" is wrapped in "island_reef_root".
    object->name = loaded->name + std::string(kRootSuffix);
    object->AddChild(loaded);
    loaded->SetOwner(object);
    // The island's stored placement is dropped: the mission places the object.
    loaded->SetMotion(new CPhysics());
    loaded->Motion().SetState(TMotionState());
    // The engine is updated only when one exists; the boundary is computed either way.
    if (ei.eng) ei.eng->UpdateNode(object, false, false);
    CObjectNode::UpdateBoundary(object);
    return object;
}

void CApp::StoreObjectMesh(const std::string& key, CSceneNode* node) {
    // operator[] makes an empty slot for a new key.
    CSceneNode*& slot = objectMeshes[key];
    // An island read again under a name still filed replaces it; the one before is freed.
    if (slot != nullptr && slot != node) slot->DeleteTree();
    slot = node;
    objectsRoot->AddChild(node);
}

// Normalises the name to a lowercase "_root" key ("Island_Reef" gives "island_reef_root", "x_root"
// stays) and returns an instance of the filed tree, never the tree itself. On a miss, only island
// names listed in the index are read from the package, built and filed first.
CSceneNode* CApp::CreateObjectMesh(const std::string& name) {
    DebugPrintf("CreateObjectMesh: %s\n", name.c_str());
    std::string key = ToLowerCopy(name);
    if (!EndsWith(key, kRootSuffix)) key += kRootSuffix;

    auto it = objectMeshes.find(key);
    if (it == objectMeshes.end() || it->second == nullptr) {
        // A name that is not an island, or any name without an island index, returns null on a
        // miss and reads nothing.
        if (!islandIndex || !HasIslandPrefix(key)) return nullptr;
        const auto extent = islandIndex->models.find(key);
        if (extent == islandIndex->models.end()) return nullptr;
        const CFileHandle fh = dirLoader.FindFile(kIslandsCooked);
        if (!SOFT_CHECK_SITE(REPORT_CRITICAL, fh.Valid(), "fh.Valid()", "app", 0).Ok()) return nullptr;
        void* raw = nullptr;
        const std::int32_t n =
            LoadFileIntoMemory(&dirLoader, &raw, false, extent->second.size, extent->second.offset, fh);
        std::unique_ptr<std::uint8_t[]> bytes(static_cast<std::uint8_t*>(raw));
        // The counter grows for each read attempt, including failed ones.
        ++islandPackageReads;
        if (n <= 0) return nullptr;
        CSceneNode* island = BuildIsland(bytes.get(), static_cast<std::size_t>(n));
        if (island == nullptr) return nullptr;
        StoreObjectMesh(key, island);
        it = objectMeshes.find(key);
    }

    CSceneNode* instance = it->second->InstanceTree();
    if (instance == nullptr) return nullptr;
    // A wrong node type is only reported; the instance is still returned.
    SOFT_CHECK_SITE(REPORT_TRIVIAL, instance->GetType() == NODE_OBJECT, "node->GetType()==9", "app", 0).Verify();
    // The instance becomes its own owner.
    instance->SetOwner(instance);
    return instance;
}

// Names must be index keys exactly as filed; they are not lowercased or given the suffix here. The
// set's sorted order decides contiguity: a at 100 with size 50 and then b at 150 with size 30 give
// one 80-byte read of offsets 100 to 180.
void CApp::PrecacheIslands(const std::set<std::string>& names) {
    if (names.empty() || !islandIndex) return;
    const CFileHandle fh = dirLoader.FindFile(kIslandsCooked);
    if (!SOFT_CHECK_SITE(REPORT_CRITICAL, fh.Valid(), "fh.Valid()", "app", 0).Ok()) return;
    const CFileEntry& entry = fh.GetEntry();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        entry.diskPath.empty() ? nullptr : std::fopen(entry.diskPath.c_str(), "rb"), &std::fclose);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, file != nullptr, "f", "app", 0) << "could not open file " << entry.filePath)
             .Ok())
        return;

    // Records stored back to back are read with one seek and one read.
    bool contiguous = true;
    std::int64_t spanStart = -1, spanEnd = -1;
    for (const std::string& name : names) {
        const auto e = islandIndex->models.find(name);
        if (e == islandIndex->models.end()) {
            // A name missing from the index forces per-record reads, and that name is then skipped
            // in the loop below.
            contiguous = false;
            break;
        }
        if (spanStart < 0) {
            spanStart = e->second.offset;
        } else if (e->second.offset != spanEnd) {
            contiguous = false;
            break;
        }
        spanEnd = static_cast<std::int64_t>(e->second.offset) + e->second.size;
    }

    std::vector<std::uint8_t> span, record;
    std::size_t spanPos = 0;
    if (contiguous) {
        DebugPrintf("Great, we can use optimized loading of the islands\n");
        span.resize(static_cast<std::size_t>(spanEnd - spanStart));
        ++islandPackageReads;
        if (std::fseek(file.get(), static_cast<long>(spanStart), SEEK_SET) != 0 ||
            std::fread(span.data(), 1, span.size(), file.get()) != span.size())
            return;
    }
    for (const std::string& name : names) {
        const auto e = islandIndex->models.find(name);
        if (e == islandIndex->models.end()) continue;
        const std::size_t size = static_cast<std::size_t>(e->second.size);
        const std::uint8_t* bytes = nullptr;
        if (contiguous) {
            bytes = span.data() + spanPos;
            spanPos += size;
        } else {
            // The record buffer only grows and is reused for each island.
            if (record.size() < size) record.resize(size);
            ++islandPackageReads;
            if (std::fseek(file.get(), static_cast<long>(e->second.offset), SEEK_SET) != 0 ||
                std::fread(record.data(), 1, size, file.get()) != size)
                return;
            bytes = record.data();
        }
        CSceneNode* island = BuildIsland(bytes, size);
        if (island != nullptr) StoreObjectMesh(name, island);
    }
}

// Deletes and unfiles every island-prefixed mesh, loaded or cooked, and keeps all the others.
// Without an island index it does nothing.
void CApp::EraseIslandObjects() {
    if (!islandIndex) return;
    for (auto it = objectMeshes.begin(); it != objectMeshes.end();) {
        if (HasIslandPrefix(it->first)) {
            if (it->second) it->second->DeleteTree();
            it = objectMeshes.erase(it);
        } else {
            ++it;
        }
    }
}
