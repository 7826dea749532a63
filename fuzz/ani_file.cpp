// Animation files: the node tree with its controller records and the marks. Whatever loads must
// sample at any time, write itself and read back to the same bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/ByteStream.h"
#include "scene/AnimNode.h"
#include "scene/Controller.h"
#include "scene/EngInterface.h"

namespace {

void Sample(CAnimNode* node) {
    if (!node) return;
    if (node->controller) {
        for (float t : {0.0f, 0.37f, 1.0f, -1.5f, 7.25f, std::numeric_limits<float>::quiet_NaN()}) {
            TMotionState s;
            D3DXMATRIX m;
            node->controller->GetRotPosScale(t, s);
            node->controller->GetMatrix(t, m);
        }
    }
    for (CAnimNode* child : node->children) Sample(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CAnimNode root;
    if (!root.LoadFromBuffer(data, size)) return 0;
    Sample(&root);

    CAnimContainer player;
    ei.gameTime = 3.0;
    player.Play(&root, true, 0.25, 0.1, -1.0);
    ei.gameTime = 3.5;
    player.GetMatrixForUpdate();
    player.Stop();

    CByteWriter out;
    root.WriteFile(out);
    CAnimNode again;
    if (!again.LoadFromBuffer(out.Buffer().data(), out.Size())) std::abort();
    CByteWriter twice;
    again.WriteFile(twice);
    if (twice.Buffer() != out.Buffer()) std::abort();
    again.Clear();
    root.Clear();
    return 0;
}
