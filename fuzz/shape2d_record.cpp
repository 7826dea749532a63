// Shape-node records (node kind 26, or any kind under the template name "shape2D") in both payload forms,
// through the node prototypes. Whatever loads is placed flat and plain, pushes circles out, is copied,
// and writes a record that reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/Shape2DNode.h"
#include "core/ByteStream.h"
#include "scene/EngInterface.h"
#include "scene/NodeLoader.h"

namespace {

void Exercise(CShape2DNode& shape) {
    for (const bool flat : {false, true}) {
        shape.flatCollision = flat;
        shape.Motion().SetPosition({3, -2, 1});
        D3DXMatrixIdentity(&ei.parentMatrix);
        shape.UpdateTree(true, false);
        for (const D3DXVECTOR2 start : {D3DXVECTOR2(3, -2), D3DXVECTOR2(4.5f, -1.5f), D3DXVECTOR2(-10, 7)}) {
            D3DXVECTOR2 p = start;
            shape.PushCircleOut(p, 2.0f);
        }
    }
    CShape2DNode copy;
    copy.CopyFrom(shape);
    if (copy.polygons.size() != shape.polygons.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RegisterShape2DNodes();
    SetLoaderMaterialTable({0, 1});
    CByteReader in(data, size);
    CSceneNode* node = nullptr;
    const std::int32_t used = LoadNodeRecord(&node, in);
    if (used < 0 || !node) return 0;
    if (static_cast<std::size_t>(used) > size) std::abort();
    if (auto* shape = dynamic_cast<CShape2DNode*>(node)) Exercise(*shape);

    CByteWriter out;
    SaveNodeRecord(node, out, {});
    CByteReader back(out.Buffer().data(), out.Size());
    CSceneNode* again = nullptr;
    if (LoadNodeRecord(&again, back) < 0) std::abort();
    DeleteSubtreeNow(again);
    DeleteSubtreeNow(node);
    return 0;
}
