/*
 * Reads and writes the scene export format: LoadNodeBuffer checks the header, adds each material
 * record to the material manager, loads the cameras and lights, then either builds the node tree
 * or, in index mode, only records where each top-level model lies. Material references taken while
 * loading are given back on every failure path, and cameras and lights join their groups only
 * after the whole file has been read. LoadNodeFile and LoadObjectNodes wrap it for files found
 * through ei.dirLoader. WriteNodeFile builds the same layout in memory without cameras or lights,
 * and SaveNodeFile writes those bytes to disk.
 */
#include "scene/SceneFile.h"

#include <cstdio>
#include <cstring>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "scene/Camera.h"
#include "scene/Engine3D.h"
#include "scene/Lights.h"
#include "scene/NodeLoader.h"
#include "scene/ObjectNode.h"
#include "scene/RenderServices.h"
#include "scene/SceneNode.h"

namespace {

// Compared at offset 4, after the file-size word, so a valid header takes 14 bytes.
constexpr char kMagic[10] = {'Z', 'L', 'M', 'E', 'X', 'P', 'O', 'R', 'T', '\0'};
// Smallest material record: size, an empty name, two colours, power, opacity, texture count, 18
// settings bytes and the closing zero.
constexpr std::int32_t kMinMaterialRecord = 60;
// Smallest camera and light records: two header words and an empty name.
constexpr std::size_t kMinCameraRecord = 9;
constexpr std::size_t kMinLightRecord = 9;

// Negative entries hold no reference; without a material manager nothing was taken, so nothing is
// given back.
void ReleaseMaterials(const std::vector<std::int32_t>& table) {
    if (!ei.mats) return;
    for (std::int32_t index : table)
        if (index >= 0) ei.mats->Release(index);
}

// Extent of the record at the reader's position and its subtree, with the depth-1 records entered in
// the index; -1 when corrupt.
std::int64_t ScanNodeRecord(CByteReader& reader, std::int32_t depth, TSceneIndex& index) {
    // Each node record starts with three words (one unread here, its own size, its child count),
    // then its name; children follow the record back to back, each with its whole subtree.
    const std::size_t start = reader.Tell();
    reader.I32();
    const std::int32_t ownSize = reader.I32();
    const std::int32_t childCount = reader.I32();
    // Rejects the record before recursing: the own size must fit the bytes left, and the children,
    // at least kMinNodeRecordSize each, must fit after it. For example, at start 20 in a 100-byte
    // file, an own size of 50 leaves 30 bytes for all children. The product is taken in 64 bits so
    // a huge count cannot wrap.
    if (!reader.Ok() || depth > kMaxNodeDepth || ownSize < kMinNodeRecordSize ||
        static_cast<std::size_t>(ownSize) > reader.Size() - start || childCount < 0 ||
        static_cast<std::uint64_t>(childCount) * kMinNodeRecordSize >
            reader.Size() - start - static_cast<std::size_t>(ownSize)) {
        reader.Fail();
        return -1;
    }
    CByteReader own(reader.Data() + start, static_cast<std::size_t>(ownSize));
    own.Skip(12);
    const std::string_view name = own.CString();
    if (!own.Ok()) {
        reader.Fail();
        return -1;
    }
    // Extent grows by each child's subtree. For example, an own size of 40 with children of extent
    // 30 and 50 gives 120; the second child is read at start + 70.
    std::int64_t extent = ownSize;
    for (std::int32_t i = 0; i < childCount; ++i) {
        if (!reader.Seek(start + static_cast<std::size_t>(extent))) return -1;
        const std::int64_t child = ScanNodeRecord(reader, depth + 1, index);
        if (child < 0) return -1;
        extent += child;
    }
    // Depth 1 holds the root's direct children, the bundle's top-level models. A repeated name
    // overwrites both map entries with the later record.
    if (depth == 1) {
        const std::string key = ToLowerCopy(name) + "_root";
        index.models[key] = {static_cast<std::int32_t>(start), static_cast<std::int32_t>(extent)};
        const auto ordinal = static_cast<std::int32_t>(index.ordinals.size());
        index.ordinals[key] = ordinal;
    }
    // Leaves the reader just past the whole subtree, so the caller's next child is read from
    // there.
    reader.Seek(start + static_cast<std::size_t>(extent));
    return extent;
}

}  // namespace

std::unique_ptr<TSceneIndex> LoadNodeBuffer(CSceneNode** out, const std::uint8_t* data, std::size_t size,
                                            const std::string& fileName, bool indexMode, bool stopAfterMaterials,
                                            bool* ok) {
    // Cleared first, so every early return reports failure; it is set to true only on the two
    // success paths.
    if (ok) *ok = false;
    InitNodePrototypes();
    const bool magicOk = size >= 14 && std::memcmp(data + 4, kMagic, sizeof kMagic) == 0;
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, magicOk, "strcmp(data, \"ZLMEXPORT\")==0", ".\\core\\NodeLoader", 239)
          << "Incorrect version of file " << fileName)
             .Ok())
        return nullptr;

    auto index = indexMode ? std::make_unique<TSceneIndex>() : nullptr;
    DebugPrintf("Loading file %s\n", fileName.c_str());
    DebugPrintf("Loading materials:\n");

    CByteReader reader(data, size);
    reader.Seek(14);
    const std::int32_t materialCount = reader.I32();
    // HasItems bounds the count by the bytes left before the table is reserved, so a huge count
    // cannot force a large allocation.
    if (!reader.Ok() || materialCount < 0 ||
        !reader.HasItems(static_cast<std::uint64_t>(materialCount), kMinMaterialRecord))
        return nullptr;
    std::vector<std::int32_t> table;
    table.reserve(static_cast<std::size_t>(materialCount));
    // Gives back the references already taken for earlier records; the cameras and lights held in
    // unique pointers are freed as the function returns.
    auto fail = [&table]() -> std::unique_ptr<TSceneIndex> {
        ReleaseMaterials(table);
        return nullptr;
    };
    for (std::int32_t i = 0; i < materialCount; ++i) {
        const std::size_t at = reader.Tell();
        const std::int32_t recordSize = reader.I32();
        // Each record must be at least the smallest record and must fit in the rest of the buffer.
        if (!reader.Ok() || recordSize < kMinMaterialRecord || static_cast<std::size_t>(recordSize) > size - at)
            return fail();
        CByteReader record(data + at, static_cast<std::size_t>(recordSize));
        std::int32_t entry = 0;
        // Without a manager, index 0 still goes in, so the table's positions keep matching the
        // file's material numbers.
        if (ei.mats) {
            entry = ei.mats->AddExportMaterial(record, GetNodeLoaderMaterialCallBack());
            if (entry < 0) return fail();
        }
        table.push_back(entry);
        // Moves on by the declared size, however much the manager read.
        reader.Seek(at + static_cast<std::size_t>(recordSize));
    }
    if (index) {
        index->materialTable = table;
        index->materialCount = materialCount;
        index->camerasOffset = static_cast<std::int32_t>(reader.Tell());
    }
    // With no index to keep them, the references are given back at once; in index mode they stay
    // until ReleaseIndexMaterials.
    if (stopAfterMaterials) {
        if (!index) ReleaseMaterials(table);
        if (ok) *ok = true;
        return index;
    }

    // Cameras and lights are kept aside until the whole file has been read, so a corrupt file adds none.
    std::vector<std::unique_ptr<CCamera>> cameras;
    const std::int32_t cameraCount = reader.I32();
    if (!reader.Ok() || cameraCount < 0 || !reader.HasItems(static_cast<std::uint64_t>(cameraCount), kMinCameraRecord))
        return fail();
    for (std::int32_t i = 0; i < cameraCount; ++i) {
        auto camera = std::make_unique<CCameraDescent>();
        CByteReader rest(data + reader.Tell(), size - reader.Tell());
        const std::int32_t used = camera->LoadFromChunk(rest);
        if (used <= 0 || !rest.Ok()) return fail();
        reader.Skip(static_cast<std::size_t>(used));
        cameras.push_back(std::move(camera));
    }
    std::vector<std::unique_ptr<TLight>> lights;
    const std::int32_t lightCount = reader.I32();
    if (!reader.Ok() || lightCount < 0 || !reader.HasItems(static_cast<std::uint64_t>(lightCount), kMinLightRecord))
        return fail();
    for (std::int32_t i = 0; i < lightCount; ++i) {
        auto light = std::make_unique<TLight>();
        const std::int32_t used = light->LoadFromChunk(data + reader.Tell(), size - reader.Tell());
        if (used <= 0 || !reader.Skip(static_cast<std::size_t>(used))) return fail();
        lights.push_back(std::move(light));
    }

    CSceneNode* root = nullptr;
    if (index) {
        if (ScanNodeRecord(reader, 0, *index) < 0) return fail();
    } else {
        // The node loader maps each record's file material number through this table. The table is
        // cleared before the failure check, so a failed build leaves no stale table behind.
        SetLoaderMaterialTable(table);
        const bool built = LoadNodeRecord(&root, reader, 0) >= 0;
        SetLoaderMaterialTable({});
        if (!built) return fail();
    }

    if (ei.cameraGroup)
        for (auto& c : cameras) ei.cameraGroup->Add(c.release());
    if (ei.lightGroup)
        for (auto& l : lights) ei.lightGroup->Add(l.release());
    DebugPrintf("File %s processed successfully\n\n", fileName.c_str());
    // The loaded meshes took their own references; an index keeps the table.
    if (!index) ReleaseMaterials(table);
    // A tree that the caller did not ask for, or has nowhere to go, is deleted instead of leaked.
    if (root && out)
        *out = root;
    else
        DeleteSubtreeNow(root);
    if (ok) *ok = true;
    return index;
}

std::unique_ptr<TSceneIndex> LoadNodeFile(CSceneNode** out, const std::string& name, bool indexMode,
                                          std::int32_t byteLimit) {
    InitNodePrototypes();
    // Material configurations are loaded before any material record is read.
    if (ei.mats) ei.mats->LoadMaterialCfgsOnce();
    CFileHandle fhandle;
    if (ei.dirLoader) fhandle = ei.dirLoader->FindFile(name);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, fhandle.Valid(), "fhandle.Valid()", ".\\core\\NodeLoader", 225)
          << "File not found: " << name)
             .Ok())
        return nullptr;
    void* buffer = nullptr;
    const std::int32_t length =
        LoadFileIntoMemory(ei.dirLoader, &buffer, false, byteLimit > 0 ? byteLimit : INT32_MAX, 0, fhandle);
    // The buffer is owned from here, so it is freed on the failure return too.
    std::unique_ptr<std::uint8_t[]> bytes(static_cast<std::uint8_t*>(buffer));
    if (length < 0) return nullptr;
    // A byte limit reads only a prefix of the file, so only the materials are read from it.
    return LoadNodeBuffer(out, bytes.get(), static_cast<std::size_t>(length), name, indexMode, byteLimit > 0);
}

void ReleaseIndexMaterials(TSceneIndex& index) {
    ReleaseMaterials(index.materialTable);
    index.materialTable.clear();
}

void LoadObjectNodes(const std::string& name, CSceneNode** out) {
    CSceneNode* root = nullptr;
    LoadNodeFile(&root, name, false, 0);
    if (!root) return;
    // All at once: taking the first child one at a time is quadratic in a file of many models.
    for (CSceneNode* c : root->TakeChildren()) {
        if (!c) continue;
        auto* object = new CObjectNode();
        // Keeps the child's name as it is; index keys are lower-cased, but these are not.
        object->name = c->name + "_root";
        object->AddChild(c);
        c->SetOwner(object);
        c->SetMotion(new CPhysics());
        c->Motion().SetState(TMotionState());
        if (ei.eng) {
            ei.eng->UpdateNode(object, false, false);
        } else {
            // Without an engine, the tree is updated under an identity parent matrix.
            D3DXMatrixIdentity(&ei.parentMatrix);
            object->UpdateTree(false, false);
        }
        CObjectNode::UpdateBoundary(object);
        root->AddChild(object);
    }
    if (out) *out = root;
}

bool WriteNodeFile(const CSceneNode* root, std::vector<std::uint8_t>& bytes) {
    CByteWriter out;
    out.I32(0);
    out.Bytes(kMagic, sizeof kMagic);
    TMaterialTable matTable;
    root->CollectMaterials(matTable);
    std::int32_t next = 0;
    // Numbers follow the table's iteration order, which is also the order the records are written
    // in, so a record's position is its number.
    for (auto& [engineIndex, fileIndex] : matTable) fileIndex = next++;
    out.I32(static_cast<std::int32_t>(matTable.size()));
    for (const auto& [engineIndex, fileIndex] : matTable)
        // Every entry needs its record, or the file's material numbers would shift.
        if (!ei.mats || !ei.mats->WriteExportMaterial(engineIndex, out)) return false;
    // Empty camera and light counts.
    out.I32(0);
    out.I32(0);
    if (!SaveNodeRecord(root, out, matTable)) return false;
    // The size word at offset 0 is written as a placeholder and filled in once the length is
    // known.
    out.PatchI32(0, static_cast<std::int32_t>(out.Size()));
    bytes = out.Take();
    return true;
}

bool SaveNodeFile(const std::string& fileName, const CSceneNode* root) {
    DebugPrintf("Saving to %s:\n", fileName.c_str());
    if (!root) return false;
    std::vector<std::uint8_t> bytes;
    // The whole file is built in memory first, so a material that cannot be written leaves no file
    // behind.
    if (!WriteNodeFile(root, bytes)) return false;
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data can fail to reach the file at close, so the result counts toward success.
    const bool closed = std::fclose(f) == 0;
    DebugPrintf("Save finished\n");
    return written && closed;
}

void CEngine3D::LoadScene(const std::string& fileName) {
    // The loader reaches the material manager and the camera and light groups through ei.
    MakeCurrent();
    if (root) root->DeleteTree();
    root = nullptr;
    LoadNodeFile(&root, fileName, false, 0);
}
