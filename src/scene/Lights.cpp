/*
 * Reads light records from scene files, derives the vectors the shaders get for a light, and
 * applies or lists the lights of a light group. LoadFromChunk parses into a temporary TLight and
 * adjusts its attenuation and range. It calls Update and only then replaces this light, so a
 * refused record changes nothing. ApplyLights and DumpLightList walk a group's slots and skip
 * freed ones.
 */
#include "scene/Lights.h"

#include <cmath>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "scene/DebugDraw.h"
#include "scene/EngMath.h"

namespace {

D3DCOLORVALUE ReadColour(CByteReader& r) {
    D3DCOLORVALUE c;
    c.r = r.F32();
    c.g = r.F32();
    c.b = r.F32();
    c.a = r.F32();
    return c;
}

D3DVECTOR ReadVector(CByteReader& r) {
    D3DVECTOR v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}

// Fields are read in D3DLIGHT9 order. A short record only marks the reader as failed, which the
// caller checks once after the whole read.
void ReadLight(CByteReader& r, D3DLIGHT9& l) {
    l.Type = static_cast<D3DLIGHTTYPE>(r.I32());
    l.Diffuse = ReadColour(r);
    l.Specular = ReadColour(r);
    l.Ambient = ReadColour(r);
    l.Position = ReadVector(r);
    l.Direction = ReadVector(r);
    l.Range = r.F32();
    l.Falloff = r.F32();
    l.Attenuation0 = r.F32();
    l.Attenuation1 = r.F32();
    l.Attenuation2 = r.F32();
    l.Theta = r.F32();
    l.Phi = r.F32();
}

}  // namespace

// The default is a white point light with constant attenuation 1 and a range of 1000000.
TLight::TLight() : light{} {
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {1, 1, 1, 1};
    light.Range = 1000000.0f;
    light.Attenuation0 = 1.0f;
    worldVector = shaderVector = diffuseRange = ambient = specular = D3DXVECTOR4(0, 0, 0, 0);
}

// w tells the shader which kind of vector it is. diffuseRange.w is half of Range, which
// LoadFromChunk has doubled, so it equals the range stored in the file.
void TLight::Update() {
    if (light.Type == D3DLIGHT_POINT)
        worldVector = D3DXVECTOR4(light.Position.x, light.Position.y, light.Position.z, 1.0f);
    else
        worldVector = D3DXVECTOR4(light.Direction.x, light.Direction.y, light.Direction.z, 0.0f);
    diffuseRange = D3DXVECTOR4(light.Diffuse.r, light.Diffuse.g, light.Diffuse.b, light.Range * 0.5f);
    specular = D3DXVECTOR4(light.Specular.r, light.Specular.g, light.Specular.b, 0.0f);
}

std::int32_t TLight::LoadFromChunk(const std::uint8_t* record, std::size_t size) {
    CByteReader r(record, size);
    r.Skip(4);  // the loader's header word
    const std::int32_t recordSize = r.I32();
    const std::string_view recordName = r.CString();
    TLight loaded;
    ReadLight(r, loaded.light);
    if (!r.Ok()) return -1;
    loaded.name.assign(recordName);
    LogPrintf("%s\n", loaded.name.c_str());

    D3DLIGHT9& l = loaded.light;
    // Lights exported without falloff get a quadratic one that fits their range. A zero range would
    // make it infinite, so such a light keeps the attenuation it was given.
    if (l.Range < 10000.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f) {
        // For example, a stored range of 100 gives Attenuation2 = 10 / 10000 = 0.001.
        const float att2 = 10.0f / (l.Range * l.Range);
        if (std::isfinite(att2)) l.Attenuation2 = att2;
    }
    // The range is doubled after the attenuation is derived, so that light ends with Range 200 and
    // diffuseRange.w 100.
    l.Range *= 2.0f;
    loaded.Update();

    if (ReadDataChunks(r, loaded.dataChunks) < 0) return -1;
    // The stored size moves the loader to the next record: it must cover what was read and stay
    // inside the bytes given, or the next record would start inside this one or past the end.
    if (recordSize < 0 || static_cast<std::size_t>(recordSize) < r.Tell() ||
        static_cast<std::size_t>(recordSize) > size)
        return -1;
    *this = std::move(loaded);
    return recordSize;
}

void TLight::DrawDebug(float radius) const {
    const D3DXVECTOR3 position(light.Position.x, light.Position.y, light.Position.z);
    DrawWorldCircle(position, radius, ColourToARGB(light.Specular));
    DrawWorldCircle(position, radius + 3.0f, ColourToARGB(light.Diffuse));
    if (light.Type != D3DLIGHT_POINT) {
        const D3DXVECTOR3 direction(light.Direction.x, light.Direction.y, light.Direction.z);
        DrawWorldLine(position + 5.0f * direction, position, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
}

// Only checks that the type is set; D3DLIGHTTYPE has no value 0.
void ApplyLight(const TLight& light) {
    (SOFT_CHECK_SITE(REPORT_CRITICAL, light.light.Type != 0, "light.Type != 0", ".\\core\\lights", 20)
     << "Light type cannot be 0.")
        .Verify();
}

void ApplyLights(const CLightGroup& group) {
    int applied = 0;
    for (const TLight* light : group.Slots()) {
        if (!light) continue;
        // Lights after the eighth applied one are ignored; freed slots do not count toward the
        // eight.
        if (applied == 8) break;
        ApplyLight(*light);
        ++applied;
    }
}

void ApplyLightAt(const CLightGroup& group, std::uint32_t index) {
    // An index past the slots is reported and ignored.
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, index < group.Slots().size(), "i<objs.size()", ".\\core\\lights", 95).Ok())
        return;
    // A freed slot holds no light to apply.
    if (const TLight* light = group.Slots()[index]) ApplyLight(*light);
}

void DumpLightList(const std::vector<TLight*>& slots) {
    int count = 0;
    // The occupied slots are counted first for the heading. Each light is then listed by its slot
    // index, so gaps from freed slots show in the numbering.
    for (const TLight* light : slots) count += light ? 1 : 0;
    LogPrintf("LightList contains %i lights:\n", count);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const TLight* light = slots[i];
        if (!light) continue;
        LogPrintf("%2i. \"%s\"", static_cast<int>(i), light->name.c_str());
        LogPrintf(" (0x%x)\n", static_cast<unsigned>(ColourToARGB(light->light.Diffuse)));
    }
}
