// Writes the seed files of the gdps_file fuzz target into the folder given on the command line: particle
// files made by the serializer itself, so the seeds reach every record kind.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "particles/Enumeration.h"
#include "particles/Manager.h"
#include "particles/Serializer.h"
#include "particles/System.h"

using namespace Particle;

namespace {

// Serializes the system into an in-memory buffer through a writer bound to the manager, then
// writes that buffer to folder/name. SetVersion comes before WriteHeader and Serialize. The result
// is true only when WriteBufferToFile returns 0.
bool Save(const std::string& folder, const char* name, System& system, Manager& manager, std::uint32_t version) {
    std::vector<std::uint8_t> bytes;
    ManagerBufferSerializer writer(bytes, &manager, true);
    writer.SetVersion(version);
    // Version 0 files have no header.
    if (version != 0) writer.WriteHeader();
    system.Serialize(writer);
    return WriteBufferToFile((folder + "/" + name).c_str(), bytes) == 0;
}

// Appends a modifier built from the manager's entry of that name. UpdateParticleStateKind is
// called after each push, so the emitter is brought up to date one modifier at a time.
void AddEntry(Manager& manager, Emitter& emitter, const char* name) {
    emitter.GetModifiers().push_back(std::make_unique<ChannelModifierWithParams>(manager.FindModifier(name)));
    emitter.UpdateParticleStateKind();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdps_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Initialize must run before any FindModifier call made through AddEntry.
    Manager manager(nullptr);
    manager.Initialize();

    System full("full");
    full.GetParams().SetConstant(Names::EmptyKillTime, 2.0f);
    Emitter& e = *full.AddEmitter();
    e.SetName("sparks");
    ParamList& p = e.GetParams();
    p.Set(Names::InitialVelocity, std::make_unique<ParameterDistributionUniform>(0.5f, 2.0f));
    p.Set(Names::Effect2, std::make_unique<ParameterDistributionConstantEnum>(Names::EnumEffect, kEffectAdditive));
    auto curve = std::make_unique<ParameterDistributionConstantCurve>();
    curve->points = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    p.Set(NameToId("Fade"), std::move(curve));
    auto band = std::make_unique<ParameterDistributionUniformCurve>();
    band->points = {{0.0f, 1.0f, 2.0f}};
    p.Set(NameToId("Band"), std::move(band));
    // Pushed in this order, so index 1 below is "Size".
    for (const char* m : {"Lifetime", "Size", "Color", "ParticleRead", "PAccelerate", "ParticleWrite"}) {
        AddEntry(manager, e, m);
    }
    // Turns off "Size", so the file also carries a disabled modifier.
    e.GetModifiers()[1]->SetEnabled(false);
    EffectParams& fx = e.GetEffectParams();
    // One entry in each effect-parameter list: floats, float4s, textures, matrices, float4 arrays
    // and defines.
    fx.floats.push_back({"fGlow", -1, -1, 0.5f});
    fx.float4s.push_back({"vTint", -1, -1, {1, 0.5f, 0.25f, 1}});
    fx.textures.push_back({"tDiffuse", -1, -1, "spark.tga", {}});
    fx.matrices.push_back({"mExtra", -1, -1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    fx.float4Arrays.push_back({"avRamp", -1, -1, {{1, 0, 0, 1}, {0, 0, 1, 1}}});
    fx.defines.push_back({"PARTICLE_TEXTURE_ADDRESS_MODE", -1, -1, 1.0f});
    // A second emitter, disabled and left with no parameters or modifiers.
    full.AddEmitter()->SetEnabled(false);

    // More parameters than one map node holds: a read files them in another order than the write.
    System many("many");
    ParamList& listed = many.AddEmitter()->GetParams();
    // Adds the constants Extra0 to Extra29, with values 0, 0.5, 1 and so on up to 14.5.
    for (int i = 0; i < 30; ++i) listed.AddConstant(NameToId(("Extra" + std::to_string(i)).c_str()), 0.5f * i);

    // A system with no emitters at all.
    System empty("empty");
    bool ok = Save(folder, "full.gdps", full, manager, Serializer::kCurrentVersion);
    // The same system as full.gdps, written at version 0, so WriteHeader is skipped.
    ok = Save(folder, "headerless_v0.gdps", full, manager, 0) && ok;
    ok = Save(folder, "empty.gdps", empty, manager, Serializer::kCurrentVersion) && ok;
    ok = Save(folder, "many_params.gdps", many, manager, Serializer::kCurrentVersion) && ok;
    return ok ? 0 : 1;
}
