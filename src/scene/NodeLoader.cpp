/*
 * Keeps one lazily built registry of node prototypes indexed by kind, named templates, the
 * material callback and the loader's state; most accessors create it on first use through
 * Registry(). LoadNodeRecord checks a record's header against the bytes left, picks a template by
 * lower-cased name or else a prototype by kind, and lets that object read the record into itself.
 * It then stores the fresh object returned in the slot and recurses for each child while
 * currentParent names the node. SaveNodeRecord writes the same layout and patches the own size
 * once the payload is written.
 */
#include "scene/NodeLoader.h"
#include "scene/MeshNode.h"

#include <array>
#include <set>

#include "core/ByteStream.h"
#include "core/StringUtils.h"
#include "scene/ObjectNode.h"
#include "scene/RenderServices.h"
#include "scene/SceneNode.h"

namespace {

struct TNodeRegistry {
    TNodeRegistry() = default;
    TNodeRegistry(const TNodeRegistry&) = delete;
    TNodeRegistry& operator=(const TNodeRegistry&) = delete;
    // The registry owns what it holds, also when a program ends without FreeNodePrototypes.
    ~TNodeRegistry() {
        for (CSceneNode* p : prototypes) delete p;
        for (auto& [key, node] : templates) delete node;
        delete materialCallBack;
    }

    // Indexed by kind; an empty slot makes LoadNodeRecord fall back to kind 0.
    std::array<CSceneNode*, kNodePrototypeCount> prototypes{};
    std::map<std::string, CSceneNode*> templates;
    CNodeLoaderMaterialCallBack* materialCallBack = nullptr;
    // Non-null only while a child record is being read.
    CSceneNode* currentParent = nullptr;
    std::vector<std::int32_t> materialTable;
    // Type names of saved nodes; it only grows until the registry is reset.
    std::set<std::string> savedTypes;
};

std::unique_ptr<TNodeRegistry> gRegistry;

TNodeRegistry& Registry() {
    // Lets any accessor run before InitNodePrototypes without a separate setup call.
    InitNodePrototypes();
    return *gRegistry;
}

}  // namespace

void InitNodePrototypes() {
    // A second call keeps the existing registry and everything it holds.
    if (gRegistry) return;
    gRegistry = std::make_unique<TNodeRegistry>();
    gRegistry->prototypes[0] = new CSceneNode();
    gRegistry->prototypes[NODE_OBJECT] = new CObjectNode();
    RegisterMeshNodePrototypes();
}

void SetNodePrototype(std::int32_t kind, CSceneNode* prototype) {
    TNodeRegistry& r = Registry();
    if (kind < 0 || kind >= kNodePrototypeCount) {
        // Ownership was taken, so a prototype for an out-of-range kind is deleted rather than
        // leaked.
        delete prototype;
        return;
    }
    CSceneNode*& slot = r.prototypes[static_cast<std::size_t>(kind)];
    // Setting the same pointer again must not delete the object being stored.
    if (slot != prototype) delete slot;
    slot = prototype;
}

CSceneNode* GetNodePrototype(std::int32_t kind) {
    if (kind < 0 || kind >= kNodePrototypeCount) return nullptr;
    return Registry().prototypes[static_cast<std::size_t>(kind)];
}

void RegisterNodeTemplate(const std::string& name, CSceneNode* node) {
    TNodeRegistry& r = Registry();
    // operator[] inserts a null slot for a new name, so the delete below is a no-op then.
    CSceneNode*& slot = r.templates[ToLowerCopy(name)];
    if (slot != node) delete slot;
    slot = node;
}

CSceneNode* FindNodeTemplate(const std::string& name) {
    TNodeRegistry& r = Registry();
    auto it = r.templates.find(ToLowerCopy(name));
    return it == r.templates.end() ? nullptr : it->second;
}

void FreeNodePrototypes() { gRegistry.reset(); }

bool IsTemplate(const CSceneNode* node) {
    // Does not create the registry: before init nothing counts as a template.
    if (!gRegistry || !node) return false;
    for (const CSceneNode* p : gRegistry->prototypes)
        if (p == node) return true;
    for (const auto& [key, t] : gRegistry->templates)
        if (t == node) return true;
    return false;
}

void SetNodeLoaderMaterialCallBack(CNodeLoaderMaterialCallBack* callback) {
    TNodeRegistry& r = Registry();
    if (r.materialCallBack != callback) delete r.materialCallBack;
    r.materialCallBack = callback;
}

CNodeLoaderMaterialCallBack* GetNodeLoaderMaterialCallBack() { return Registry().materialCallBack; }

CSceneNode* LoaderCurrentParent() { return gRegistry ? gRegistry->currentParent : nullptr; }

const std::vector<std::int32_t>& LoaderMaterialTable() { return Registry().materialTable; }

void SetLoaderMaterialTable(std::vector<std::int32_t> table) { Registry().materialTable = std::move(table); }

void DeleteSubtreeNow(CSceneNode* node) {
    if (!node) return;
    // Iterates a copy, so the loop does not depend on the node's own list while its children are
    // deleted, children before the node.
    const std::vector<CSceneNode*> current = node->children;
    for (CSceneNode* child : current) DeleteSubtreeNow(child);
    node->DeleteNow();
}

std::int32_t LoadNodeRecord(CSceneNode** out, CByteReader& reader, std::int32_t depth) {
    *out = nullptr;
    TNodeRegistry& r = Registry();
    const std::size_t start = reader.Tell();
    std::int32_t kind = reader.I32();
    const std::int32_t ownSize = reader.I32();
    const std::int32_t childCount = reader.I32();
    // The own record must hold its fixed fields and fit; every child needs at least a minimal record.
    if (!reader.Ok() || depth > kMaxNodeDepth || ownSize < kMinNodeRecordSize ||
        static_cast<std::size_t>(ownSize) > reader.Size() - start || childCount < 0 ||
        static_cast<std::uint64_t>(childCount) * kMinNodeRecordSize >
            reader.Size() - start - static_cast<std::size_t>(ownSize)) {
        // For example, with 1000 bytes from start and ownSize 200, a childCount of 11 is refused
        // because 11 * 73 = 803 > 800.
        reader.Fail();
        return -1;
    }
    CByteReader own(reader.Data() + start, static_cast<std::size_t>(ownSize));
    // Skips the three 4-byte header fields to reach the name.
    own.Skip(12);
    const std::string_view rawName = own.CString();
    if (!own.Ok()) {
        reader.Fail();
        return -1;
    }
    const std::string key = ToLowerCopy(rawName);

    CSceneNode** slot = nullptr;
    auto t = r.templates.find(key);
    // A template registered under the name wins over the record's kind.
    if (t != r.templates.end() && t->second) {
        slot = &t->second;
    } else {
        // Unknown or unregistered kinds are read by the plain kind-0 node, which is created here
        // if missing.
        if (kind < 0 || kind >= kNodePrototypeCount || !r.prototypes[static_cast<std::size_t>(kind)]) kind = 0;
        slot = &r.prototypes[static_cast<std::size_t>(kind)];
        if (!*slot) *slot = new CSceneNode();
    }
    CSceneNode* node = *slot;
    // Starts again at the header, so LoadFromChunk reads the whole own record itself.
    CByteReader record(reader.Data() + start, static_cast<std::size_t>(ownSize));
    CSceneNode* fresh = node->LoadFromChunk(record);
    if (!fresh || !record.Ok()) {
        // The prototype took part of a corrupt record: a fresh one takes its place, nothing is handed out.
        *slot = fresh ? fresh : node->CreateInstance();
        DeleteSubtreeNow(node);
        reader.Fail();
        return -1;
    }
    *slot = fresh;

    // Children follow the own record back to back, and each returned size advances the offset.
    std::size_t offset = static_cast<std::size_t>(ownSize);
    for (std::int32_t i = 0; i < childCount; ++i) {
        if (!reader.Seek(start + offset)) {
            DeleteSubtreeNow(node);
            return -1;
        }
        // The child's LoadFromChunk can read its parent through LoaderCurrentParent.
        r.currentParent = node;
        CSceneNode* child = nullptr;
        const std::int32_t used = LoadNodeRecord(&child, reader, depth + 1);
        r.currentParent = nullptr;
        if (used < 0) {
            DeleteSubtreeNow(node);
            reader.Fail();
            return -1;
        }
        offset += static_cast<std::size_t>(used);
        node->AddChild(child);
    }
    // Runs only after every child has been added.
    node->OnLoaded();
    reader.Seek(start + offset);
    *out = node;
    return static_cast<std::int32_t>(offset);
}

bool SaveNodeRecord(const CSceneNode* node, CByteWriter& out, const std::map<std::int32_t, std::int32_t>& materials) {
    const std::int32_t kind = node->GetType();
    std::int32_t childCount = 0;
    // Null children are skipped here and in the writes below, so the count matches the records
    // written.
    for (const CSceneNode* child : node->children)
        if (child) ++childCount;
    const std::size_t start = out.Size();
    // Object nodes are rebuilt by the loaders that need them; the file keeps plain nodes in their place.
    out.I32(kind == NODE_OBJECT ? 0 : kind);
    // Provisional; replaced below by the bytes actually written for this record without its
    // children.
    out.I32(node->GetChunkSize());
    out.I32(childCount);
    out.CString(node->name);
    node->Motion().GetState().Write(out);
    WriteDataChunks(node->dataChunks, out);
    bool ok = node->SaveData(out, materials);
    // The own size names what was written, so a reader always finds the first child.
    out.PatchI32(start + 4, static_cast<std::int32_t>(out.Size() - start));
    // Does not create the registry; names are recorded only while one exists.
    if (gRegistry) gRegistry->savedTypes.insert(node->GetTypeName());
    for (const CSceneNode* child : node->children)
        if (child && !SaveNodeRecord(child, out, materials)) ok = false;
    return ok;
}
