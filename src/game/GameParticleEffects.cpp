// Particle effects that the scripts start free in the level: the game keeps no list of them, a key finds
// one again among the level's children.

#include "game/Game.h"
#include "particles/ZelmParticleManager.h"
#include "particles/ZelmParticleNode.h"
#include "scene/SceneNode.h"

namespace {

// Only the level's direct children are scanned, one by one. Disabled particles, a missing level or
// key 0 give null; 0 is also what CreateParticlesNew returns on failure, so a failed creation's
// key never finds an effect.
CZelmParticleNode* FindLevelEffect(const CGame& game, std::int32_t key) {
    if (!game.particlesEnabled || key == 0 || !game.level) return nullptr;
    for (CSceneNode* child : game.level->children)
        if (child && child->GetType() == NODE_PARTICLE_ZELM) {
            auto* effect = static_cast<CZelmParticleNode*>(child);
            if (effect->id == key) return effect;
        }
    return nullptr;
}

}  // namespace

std::int32_t CGame::CreateParticlesNew(CVector* at, float rotation, float scale, const std::string& particleName) {
    // An empty name, disabled particles or a null point return 0 without asking the manager.
    if (particleName.empty() || !particlesEnabled || !at) return 0;
    CZelmParticleManager* manager = GetZelmParticleManager();
    if (!manager) return 0;
    CZelmParticleNode* effect = nullptr;
    // The manager's return value is the key that Stop and FadeOff search for later; the node it
    // writes into effect is not kept.
    return manager->SpawnParticleSystem(&effect, particleName, D3DXVECTOR3(at->x, at->y, at->z), rotation, scale);
}

bool CGame::StopParticlesNew(std::int32_t key) {
    CZelmParticleNode* effect = FindLevelEffect(*this, key);
    if (!effect) return false;
    // The effect is only marked for stopping here; false means no level child had the key.
    effect->stopState = 1;
    return true;
}

bool CGame::FadeOffParticles(std::int32_t key, float fadeTime) {
    CZelmParticleNode* effect = FindLevelEffect(*this, key);
    if (!effect) return false;
    // The fade time is stored on the node as given; nothing else happens to the effect in this
    // call.
    effect->pendingFadeOut = fadeTime;
    return true;
}
