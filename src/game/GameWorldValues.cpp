// The game's answers to what the water, the rain and the collision grids read of it.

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

void CGame::VisitGridObjects(const D3DXVECTOR3& centre, float radius,
                             const std::function<void(IWaveSourceObject&)>& visit) {
    CGridIterator walk(grid, centre.x, centre.y, radius);
    for (CActor* actor = walk.GetCurrent(); actor != nullptr; walk.Advance(), actor = walk.GetCurrent()) {
        CActorWaveSource source(actor);
        visit(source);
    }
}
