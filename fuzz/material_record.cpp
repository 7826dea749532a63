// Material records of scene export files from untrusted bytes: read, written back and read again, which must
// give the same record.

#include <cstdint>
#include <cstdlib>

#include "core/ByteStream.h"
#include "render/MaterialManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    static CMaterialManager* manager = [] {
        auto* m = new CMaterialManager;
        TMaterialConfig config;
        config.script = "opaque.mtl";
        m->configs.push_back(config);
        gMaterialManager = m;
        return m;
    }();
    (void)manager;
    CByteReader reader(data, size);
    CMaterial material;
    if (material.LoadFromExport(reader) < 0) return 0;
    CByteWriter out;
    material.SaveToExport(out);
    // What was read writes back to a record that reads again to the same material, so it writes the same bytes.
    CByteReader again(out.Buffer().data(), out.Size());
    CMaterial copy;
    if (copy.LoadFromExport(again) != static_cast<std::int32_t>(out.Size())) std::abort();
    CByteWriter twice;
    copy.SaveToExport(twice);
    if (twice.Buffer() != out.Buffer()) std::abort();
    return 0;
}
