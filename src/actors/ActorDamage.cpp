// Hits, damage and death of actors, and the effects of a destruction.

#include <map>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/KeepAlive.h"
#include "app/App.h"
#include "core/Random.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"
#include "particles/ZelmParticleManager.h"
#include "sound/ZelmSoundEngine.h"

namespace {

ossel::CScript* DamageGameScript() { return gGame ? gGame->GetGameScript() : nullptr; }
ossel::CScript* DamageMissionScript() { return gGame ? gGame->missionScript : nullptr; }

// Runs the function only when the script itself defines it. A class script's lookup otherwise falls back
// to the game script, whose handler of the same event takes the actor first: it would be handed the wrong
// arguments, and the game's own call would never come.
bool CallOwnHandler(ossel::CScript* script, std::string_view function, const ossel::CArgs& args) {
    if (!script || !script->FindFunction(function)) return false;
    return ossel::CallScriptFunction(script, function, args, true);
}

// Per model name, the variant its last destruction played.
std::map<std::string, int>& DestructionVariants() {
    static std::map<std::string, int> variants;
    return variants;
}

struct TParticleFamily {
    std::string_view prefix;  // the first nine characters, lower case
    std::string_view variants[3];
    int count;
};
constexpr TParticleFamily kParticleFamilies[] = {
    {"exp_small", {"exp_small", "exp_small_2", "exp_small_3"}, 3},
    {"exp_mediu", {"exp_medium", "exp_medium_2", {}}, 2},
    {"exp_barre", {"exp_barrel", "exp_barrel_2", {}}, 2},
};

// True when the name begins with the prefix, ignoring case.
bool BeginsNoCase(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

}  // namespace

void CActor::ProjectileHit(CProjectile* projectile) {
    if (lifeStatus != 0 || !destroyable) return;
    CKeepAlive hold(this);
    if (!CallOwnHandler(script, "ProjectileHit", MakeProjectileArgs(projectile)))
        ossel::CallScriptFunction(DamageGameScript(), "ProjectileHit", MakeActorProjectileArgs(this, projectile), true);
    // Looked up after the handlers ran: they may have changed the controller.
    CallOwnHandler(GetControllerScript(), "ProjectileHit", MakeProjectileArgs(projectile));
}

void CActor::TakeDamage(float amount) {
    // A dying or dead actor takes no more damage, so the death events come once per life.
    if (lifeStatus != 0 || !destroyable) return;
    CKeepAlive hold(this);
    if (!CallOwnHandler(script, "TakeDamage", MakeFloatArgs(amount)))
        ossel::CallScriptFunction(DamageGameScript(), "TakeDamage", MakeActorFloatArgs(this, amount), true);
    if (lifeStatus == 0) return;
    ossel::CallScriptFunction(script, "OnKilled", ossel::NoArgs, true);
    ossel::CallScriptFunction(DamageMissionScript(), "ActorKilled", MakeActorArgs(this), true);
    ossel::CallScriptFunction(DamageGameScript(), "ActorDestroyed", MakeActorArgs(this), true);
}

void CActor::SetHealth(float value) {
    if (value < 0.0f)
        health = 0.0f;
    else if (value > maxHealth)
        health = maxHealth;
    else
        health = value;
}

void CActor::InitHealth(float value) {
    maxHealth = value;
    health = value;
}

void CActor::PlayDestruction() {
    // The new model's "PostLoadModel" and its weapons' "OnSet" may let go of the actor's last holder.
    const CKeepAlive keepSelf(this);
    LoadModel(modelName + "_Destruction");
    PlayDestructionAnimation();
    PlayDestructionSound();
}

void CActor::PlayDestructionAnimation() {
    const int count = gApp ? gApp->CountAnimationVariants(modelName) : 0;
    if (count <= 0) return;
    // The draw is not used, but it moves the program's generator as every destruction always has.
    (void)RandomInt(count);
    auto [entry, first] = DestructionVariants().try_emplace(modelName, 1);
    if (!first && ++entry->second > count) entry->second = 1;
    SetModelAnimationCustom(modelName + std::to_string(entry->second) + ".ani", 0.0f, 0.0f, false, 0.0f);
}

void ResetDestructionVariants() { DestructionVariants().clear(); }

void CActor::PlayDestructionSound() {
    if (EqualsNoCase(gameClassName, "player")) {
        // An attached cue holds its actor until it ends: one that has left the game, or whose end has begun,
        // is not held for its own death cue, which plays once where it is.
        if (Gone())
            TheSoundEngine().PlaySimple3DSound("Player:Player_Death", &position);
        else
            AttachSound("Player:Player_Death");
        return;
    }
    const bool turret = BeginsNoCase(gameClassName, "gotheanturret") || BeginsNoCase(gameClassName, "empereanturret");
    const std::string cue = !isUnit && !turret ? soundDeath : "Units:" + soundDeath;
    TheSoundEngine().PlaySimple3DSound(cue, &position);
}

std::string PickDeathParticle(const std::string& deathParticle, bool random) {
    if (!random) return deathParticle;
    // A name shorter than a family prefix belongs to no family.
    for (const TParticleFamily& family : kParticleFamilies)
        if (BeginsNoCase(deathParticle, family.prefix)) return std::string(family.variants[RandomInt(family.count)]);
    return deathParticle;
}

void CActor::CreateDestructionParticle() {
    if (deathParticle.empty()) return;
    const std::string name = PickDeathParticle(deathParticle, randomDeathParticle);
    if (!gGame || !gGame->particlesEnabled) return;
    CZelmParticleManager* manager = GetZelmParticleManager();
    if (!manager) return;
    CZelmParticleNode* effect = nullptr;
    manager->SpawnParticleSystem(&effect, name, D3DXVECTOR3(position.x, position.y, position.z), 0.0f, radius);
}
