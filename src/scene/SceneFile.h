#pragma once

// Scene export files (".zlm"): materials, cameras, lights and one tree of node records.
//
//   0   int32 file size            4  "ZLMEXPORT\0"          14  int32 M, M material records
//   int32 C, C camera records      int32 L, L light records     the root node record and its subtree
//
// Files are untrusted: a truncated or corrupt file loads nothing and yields null.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSceneNode;

// Where each top-level model of a bundle lies, so that single models can be loaded later.
struct TSceneIndex {
    struct TExtent {
        std::int32_t offset = 0;  // of the model's node record from the start of the file
        std::int32_t size = 0;    // the record with its subtree
    };
    std::map<std::string, TExtent> models;         // lower-cased name + "_root"
    std::map<std::string, std::int32_t> ordinals;  // same keys, in file order
    std::vector<std::int32_t> materialTable;
    std::int32_t materialCount = 0;
    std::int32_t camerasOffset = 0;
};

// Loads a scene file found through ei.dirLoader. Outside index mode the tree's root goes to *out
// (untouched on failure) and the cameras and lights join the current camera-and-light set; index mode
// only scans the tree. A non-zero byte limit reads that many bytes and stops after the materials.
// Returns the index in index mode, null otherwise and on failure.
std::unique_ptr<TSceneIndex> LoadNodeFile(CSceneNode** out, const std::string& name, bool indexMode,
                                          std::int32_t byteLimit);
// The same from bytes in memory (fileName names the file in messages).
std::unique_ptr<TSceneIndex> LoadNodeBuffer(CSceneNode** out, const std::uint8_t* data, std::size_t size,
                                            const std::string& fileName, bool indexMode, bool stopAfterMaterials,
                                            bool* ok = nullptr);
// Gives back the material references an index took when it was made and empties its table; the owner of
// an index calls it once, before the material manager goes.
void ReleaseIndexMaterials(TSceneIndex& index);
// Loads the file and wraps every top-level model in an object node named after it + "_root".
void LoadObjectNodes(const std::string& name, CSceneNode** out);
// The stored form of a tree (no cameras, no lights); false when a material or payload cannot be written.
bool WriteNodeFile(const CSceneNode* root, std::vector<std::uint8_t>& out);
bool SaveNodeFile(const std::string& fileName, const CSceneNode* root);
