// The game's answers to what the water, the rain and the collision grids read of it.

#include <algorithm>
#include <iterator>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "game/Game.h"

namespace {

// An actor as the waves see it. The actor's own GetTypeCode is not const, the wave source's is: the
// adapter holds the actor by a pointer that its const methods may still call through.
class CActorWaveSource final : public IWaveSourceObject {
public:
    explicit CActorWaveSource(CActor* actor) : actor_(actor) {}

    std::int32_t GetTypeCode() const override { return actor_->GetTypeCode(); }
    // The wave-source and trail nodes of the model.
    const std::vector<CSceneNode*>& ModelNodes() const override { return actor_->effectNodes; }
    D3DXVECTOR3 GetPosition() const override { return actor_->position; }
    float RealSpeed() const override { return actor_->realSpeed; }
    std::int32_t LifeStatus() const override { return actor_->lifeStatus; }
    float Radius() const override { return actor_->radius; }
    // Only a projectile keeps a wake point of its own.
    D3DXVECTOR3* LastWakePoint() override {
        auto* projectile = dynamic_cast<CProjectile*>(actor_);
        return projectile ? &projectile->lastWakePoint : nullptr;
    }

private:
    CActor* actor_;
};

}  // namespace

const TWaterEnvironment& CGame::WaterEnvironment() const {
    const TSceneSettings& s = sceneSettings;
    TWaterEnvironment& w = waterEnvironment;
    w.waveDensity = s.waveDensity;
    w.distortion = s.distortion;
    w.fresnelMin = s.fresnelMin;
    w.fresnelMax = s.fresnelMax;
    w.fresnelPower = s.fresnelPower;
    w.fresnelMul = s.fresnelMul;
    w.envPower = s.envPower;
    w.envMul = s.envMul;
    w.penavlnyPower = s.penaVlnyPower;
    w.penavlnyMul = s.penaVlnyMul;
    w.penalodePower = s.penaLodePower;
    w.penalodeMul1 = s.penaLodeMul1;
    w.penalodeMul2 = s.penaLodeMul2;
    w.depthShallow = s.depthShallow;
    w.depthDeep = s.depthDeep;
    w.depthContrast = s.depthContrast;
    std::copy(std::begin(s.sunColor), std::end(s.sunColor), w.sunColor.begin());
    std::copy(std::begin(s.waterAmbientColor), std::end(s.waterAmbientColor), w.ambientColor.begin());
    std::copy(std::begin(s.waterSpecularColor), std::end(s.waterSpecularColor), w.specularColor.begin());
    w.specularPower = s.specularPower;
    std::copy(std::begin(s.seaFloorShallow), std::end(s.seaFloorShallow), w.seaFloorShallow.begin());
    std::copy(std::begin(s.seaFloorDeep), std::end(s.seaFloorDeep), w.seaFloorDeep.begin());
    w.rain = s.rain;
    return w;
}

const TPostProcessEnvironment& CGame::Environment() const {
    const TSceneSettings& s = sceneSettings;
    TPostProcessEnvironment& p = postProcessEnvironment;
    p.desaturation = s.desaturation;
    std::copy(std::begin(s.startColor), std::end(s.startColor), p.startColor.begin());
    std::copy(std::begin(s.endColor), std::end(s.endColor), p.endColor.begin());
    p.glowMin = s.glowMin;
    p.glowIntensity = s.glowIntensity;
    std::copy(std::begin(s.glowColor), std::end(s.glowColor), p.glowColor.begin());
    return p;
}

void CGame::VisitGridObjects(const D3DXVECTOR3& centre, float radius,
                             const std::function<void(IWaveSourceObject&)>& visit) {
    CGridIterator walk(grid, centre.x, centre.y, radius);
    for (CActor* actor = walk.GetCurrent(); actor != nullptr; walk.Advance(), actor = walk.GetCurrent()) {
        CActorWaveSource source(actor);
        visit(source);
    }
}
