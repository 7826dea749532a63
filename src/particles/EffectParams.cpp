#include "particles/EffectParams.h"

#include "core/StringUtils.h"

namespace Particle {

int EffectParams::FindDefine(const std::string& name) const {
    for (std::size_t i = 0; i < defines.size(); ++i) {
        if (EqualsNoCase(defines[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

int EffectParams::GetDefine(const std::string& name, float* value) const {
    const int i = FindDefine(name);
    if (i < 0) return -1;
    if (value) *value = defines[static_cast<std::size_t>(i)].value;
    return 0;
}

void EffectParams::Clear() {
    floats.clear();
    float4s.clear();
    textures.clear();
    matrices.clear();
    float4Arrays.clear();
    defines.clear();
}

}  // namespace Particle
