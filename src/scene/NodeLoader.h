#pragma once

// Node prototypes and templates. A record of a scene file names its kind by number, and may name a
// template by the node's name; the prototype (or template) of that kind reads the record into itself,
// is handed to the caller, and leaves a fresh object of its class in its place.
//
// Scene records are untrusted: every size, count and name is checked against the bytes that remain,
// and nesting is capped, before anything is read or allocated.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CByteReader;
class CByteWriter;
class CNodeLoaderMaterialCallBack;
class CSceneNode;

inline constexpr std::int32_t kNodePrototypeCount = 200;
// Deepest nesting of node records a file may use; deeper files are refused as corrupt.
inline constexpr std::int32_t kMaxNodeDepth = 256;
// Smallest node record: kind, own size, child count, an empty name, the motion state, a chunk count.
inline constexpr std::int32_t kMinNodeRecordSize = 73;

void InitNodePrototypes();
// Replaces the prototype of a kind (0..199); the object held before is deleted.
void SetNodePrototype(std::int32_t kind, CSceneNode* prototype);
CSceneNode* GetNodePrototype(std::int32_t kind);
// Under the lower-cased name; a template registered before under that name is deleted.
void RegisterNodeTemplate(const std::string& name, CSceneNode* node);
CSceneNode* FindNodeTemplate(const std::string& name);
// Deletes every prototype, template and the material callback.
void FreeNodePrototypes();
bool IsTemplate(const CSceneNode* node);
// Owned by the registry; a new callback deletes the one held before.
void SetNodeLoaderMaterialCallBack(CNodeLoaderMaterialCallBack* callback);
CNodeLoaderMaterialCallBack* GetNodeLoaderMaterialCallBack();

// Loader state read by the kinds while a file loads: the node whose children are being read, and the
// engine material index of each material of the file (kind payloads name materials by file index).
CSceneNode* LoaderCurrentParent();
const std::vector<std::int32_t>& LoaderMaterialTable();
void SetLoaderMaterialTable(std::vector<std::int32_t> table);

// Reads the node record at the reader's position and its subtree through the prototypes. Returns the
// bytes of the record with its descendants and moves the reader past them; -1 for a corrupt record
// (out is then null, the reader failed and nothing built is left behind).
std::int32_t LoadNodeRecord(CSceneNode** out, CByteReader& reader, std::int32_t depth = 0);

// Writes a node record and its subtree; false when a payload cannot be written.
bool SaveNodeRecord(const CSceneNode* node, CByteWriter& out, const std::map<std::int32_t, std::int32_t>& materials);

// Deletes a subtree that never joined the scene (nothing can point at it).
void DeleteSubtreeNow(CSceneNode* node);
