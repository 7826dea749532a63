// The script interfaces of the actor and of the game-object kinds built so far.

#include "actors/ActorScriptClasses.h"

#include "actors/AITarget.h"
#include "actors/Actor.h"
#include "actors/BuildingTarget.h"
#include "actors/GameObjects.h"
#include "actors/Island.h"
#include "actors/Player.h"
#include "actors/TerrainActor.h"
#include "core/Check.h"
#include "game/MissionMarkers.h"
#include "ossel/Exceptions.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"

using namespace ossel;

namespace {

// The mounted weapon of a slot. Scripts read it; a weapon is mounted only through SetWeapon and
// SetWeaponSecondary, which keep its reference and owner: a plain assignment would leave the actor
// holding an object it has no reference to, so it is refused with a report.
class CWeaponSlotProperty : public interface_property {
public:
    CWeaponSlotProperty(const char* name, CWeapon* CActor::*slot)
        : interface_property(name, CClassStatics<CWeapon>::type), slot_(slot) {}

    intptr_t Get(CVirtualMachine*, CObjectInterface* object) const override {
        return PtrToSlot(static_cast<CObjectInterface*>(Owner(object)->*slot_));
    }
    void Set(CObjectInterface* object, intptr_t) const override {
        CActor* actor = Owner(object);
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "actor")
         << "A weapon is mounted with SetWeapon; the assignment to " << GetName() << " of " << actor->name
         << " is ignored")
            .Verify();
    }

private:
    static CActor* Owner(CObjectInterface* object) {
        auto* actor = dynamic_cast<CActor*>(object);
        if (!actor) throw CScriptRuntimeError("property of CActor used on another object", "");
        return actor;
    }
    CWeapon* CActor::*slot_;
};

CController* GetController(CActor* actor) { return actor->controller; }

}  // namespace

void CActor::DefineScriptInterface() {
    using A = CActor;
    CInterfaceDefinition<A> def;
    // Life, ticking and removal.
    def.Method("SetDead", &A::SetDead, "Nastavi aktora ako mrtveho.");
    def.Method("Remove", &A::Remove, "Odstrani aktora z hry.");
    def.Method("Revive", &A::Revive, "Ozivi aktora v tom istom ticku.");
    def.Method("SetDestroyable", &A::SetDestroyable, "");
    def.Method("SetDestroyableInInit", &A::SetDestroyableInInit, "Len v Init.");
    def.Method("SetTickable", &A::SetTickable, "");
    def.Method("SetTickableInInit", &A::SetTickableInInit, "Len v Init.");
    def.Method("IsProjectile", &A::IsProjectile, "");
    def.Property("frozen", &A::frozen, "Zmrazeny aktor nerobi nic vo svojom ticku.");
    def.Property("spawnTime", &A::spawnTime, "Herny cas vytvorenia.");
    def.Property("specialMissionID", &A::specialMissionID, "");
    // Health, damage and rewards.
    def.Method("SetHealth", &A::SetHealth, "Nastavi zdravie, orezane na 0 az maxHealth.");
    def.Method("InitHealth", &A::InitHealth, "Nastavi zdravie aj maximalne zdravie.");
    def.Method("TakeDamage", &A::TakeDamage, "Poskodenie zijuceho znicitelneho aktora.");
    def.Method("ProjectileHit", &A::ProjectileHit, "Zasah projektilom.");
    def.Property("health", &A::health, "");
    def.Property("maxHealth", &A::maxHealth, "");
    def.Property("healTimer", &A::healTimer, "");
    def.Property("armorProjectile", &A::armorProjectile, "");
    def.Property("armorTorpedo", &A::armorTorpedo, "");
    def.Property("armorFire", &A::armorFire, "");
    def.Property("armorSiege", &A::armorSiege, "");
    def.Property("isBoss", &A::isBoss, "");
    def.Property("isUnit", &A::isUnit, "");
    def.Property("stunnable", &A::stunnable, "");
    def.Property("temporaryUnstunnable", &A::temporaryUnstunnable, "");
    def.Property("flammable", &A::flammable, "");
    def.Property("value", &A::value, "");
    def.Property("worth", &A::worth, "");
    def.Property("groupID", &A::groupID, "");
    def.Property("dropPickup", &A::dropPickup, "");
    def.Property("dropChance", &A::dropChance, "");
    def.Property("dynamicDropChance", &A::dynamicDropChance, "");
    def.Property("dropAdrenaline", &A::dropAdrenaline, "");
    def.Property("pickupID", &A::pickupID, "");
    // Health bar and radar.
    def.Property("healthBarPosX", &A::healthBarPosX, "");
    def.Property("healthBarPosY", &A::healthBarPosY, "");
    def.Property("healthBarSizeX", &A::healthBarSizeX, "");
    def.Property("healthBarSizeY", &A::healthBarSizeY, "");
    def.Property("hideHealthBar", &A::hideHealthBar, "");
    def.Property("visibleOnRadar", &A::visibleOnRadar, "");
    def.Property("escortSocketsToShow", &A::escortSocketsToShow, "");
    // Movement and steering.
    def.Method("ChangeMaxSpeed", &A::ChangeMaxSpeed, "Nova maximalna rychlost; skutocna rychlost ostane.");
    def.Method("LocateAtNavpoint", &A::LocateAtNavpoint, "Postavi aktora na navigacny bod podla mena.");
    def.Method("LocateAtNavpointByObject", &A::LocateAtNavpointByObject, "Postavi aktora na navigacny bod.");
    def.Method("CalculateDirectionToTarget", &A::CalculateDirectionToTarget, "Smer k bodu s vyhybanim.");
    def.Method("CalculateDirectionToAITarget", &A::CalculateDirectionToAITarget, "Smer k AI cielu.");
    def.Method("GetRotation", &A::GetRotation, "Natocenie aktora, s natocenim modelu rodica ked je pripojeny.");
    def.Method("GetParentRotation", &A::GetParentRotation, "Natocenie rodica, 0 bez rodica.");
    def.Method("GetModelRotation", &A::GetModelRotation, "Natocenie modelu.");
    def.Method("SetModelRotation", &A::SetModelRotation, "Nastavi natocenie modelu.");
    def.Method("Set3DRotation", &A::Set3DRotation, "Dva dalsie uhly natocenia modelu.");
    def.Method("MoveTo", &A::MoveTo, "Presunie aktora aj jeho fyzicke telo na bod.");
    def.Method("GetHitNormalRotation", &A::GetHitNormalRotation, "Smer od bodu k aktorovi.");
    def.Property("rotationDesired", &A::rotationDesired, "");
    def.Property("speedDesired", &A::speedDesired, "");
    def.Property("rotationSpeed", &A::rotationSpeed, "");
    def.Property("rotationSpeedDependency", &A::rotationSpeedDependency, "");
    def.Property("volant", &A::volant, "");
    def.Property("volantSpeed", &A::volantSpeed, "");
    def.Property("acceleration", &A::acceleration, "");
    def.Property("naklananie", &A::naklananie, "");
    def.Property("boostRotationSpeed", &A::boostRotationSpeed, "");
    def.Property("boostVolantSpeed", &A::boostVolantSpeed, "");
    def.Property("boostSpeedMultiplier", &A::boostSpeedMultiplier, "");
    def.Property("boostActive", &A::boostActive, "");
    // Rocking on the waves.
    def.Method("AddKnisanie", &A::AddKnisanie, "Prida rychlost knisania.");
    def.Property("vlnenieAmountX", &A::vlnenieAmountX, "");
    def.Property("vlnenieAmountY", &A::vlnenieAmountY, "");
    def.Property("knisanieAmountX", &A::knisanieAmountX, "");
    def.Property("knisanieAmountY", &A::knisanieAmountY, "");
    def.Property("knisanieSpeed", &A::knisanieSpeed, "");
    def.Property("knisanieDump", &A::knisanieDump, "");
    def.Property("knisanieLimit", &A::knisanieLimit, "");
    def.Property("knisanieOnHit", &A::knisanieOnHit, "");
    // Physics.
    def.Method("WakeUp", &A::WakeUp, "Zobudi fyziku aktora.");
    def.Method("AddImpulse", &A::AddImpulse, "Posunie aktora: bod, smer, sila a ci sa ma pridavat v kazdom kroku.");
    def.Method("GetVelocityInPoint", &A::GetVelocityInPoint,
               "Vektor s rychlostou tela v bode (vlastny vektor aktora, dalsie volanie ho prepise).");
    def.Method("ConvertToStaticActor", &A::ConvertToStaticActor, "Zrusi fyzicke telo aktora.");
    def.Property("softPhysics", &A::softPhysics, "");
    def.Property("physicsPriority", &A::physicsPriority, "");
    def.Property("physicsAlwaysSleeping", &A::physicsAlwaysSleeping, "");
    def.Property("weight", &A::weight, "");
    def.Property("friction", &A::friction, "");
    def.Property("angularDampening", &A::angularDampening, "");
    def.Property("staticActor", &A::staticActor, "");
    def.Property("width", &A::width, "");
    def.Property("length", &A::length, "");
    // Collision and hits.
    def.Method("CreateUniqueCollisionID", &A::CreateUniqueCollisionID, "");
    def.Method("GetAttackedPoint", &A::GetAttackedPoint, "Bod, na ktory sa utoci.");
    def.Method("FlatCollision", &A::FlatCollision, "Kolizne tvary ostanu vodorovne.");
    def.Method("IsPointInside", &A::IsPointInside, "Ci bod zasiahne aktora vo vrstvach masky.");
    def.Method("CheckCollisionWithActor", &A::CheckCollisionWithActor, "Ci sa tvary aktorov prekryvaju.");
    def.Property("collisionID", &A::collisionID, "");
    def.Property("hasContactCallback", &A::hasContactCallback, "");
    def.Property("check3DPosition", &A::check3DPosition, "");
    def.Property("stopsAllyProjectiles", &A::stopsAllyProjectiles, "");
    // Model and height layers.
    def.Method("UpdateModel", &A::UpdateModel, "Zapise polohu aktora do modelu a tela.");
    def.Method("SetHeightLayerByIndex", &A::SetHeightLayerByIndex, "Vrstva shape2D podla mena uzla a indexu.");
    def.Method("GetModelHeight", &A::GetModelHeight, "Polovica vysky modelu.");
    def.Property("seaLevelAfterDead", &A::seaLevelAfterDead, "");
    // Attachments.
    def.Method("AttachTo", &A::AttachTo, "Pripoji aktora na socket ineho aktora.");
    def.Method("Detach", &A::Detach, "Odpoji aktora.");
    def.Method("GetAttachment", &A::GetAttachment, "");
    def.Method("GetAttachmentParent", &A::GetAttachmentParent, "");
    def.Method("GetNumAttachments", &A::GetNumAttachments, "");
    // Weapons.
    def.Method("SetWeapon", &A::SetWeapon, "Primarna zbran podla mena hernej triedy.");
    def.Method("SetWeaponSecondary", &A::SetWeaponSecondary, "Sekundarna zbran podla mena hernej triedy.");
    def.AddProperty(new CWeaponSlotProperty("weapon", &A::weapon), "Primarna zbran.");
    def.AddProperty(new CWeaponSlotProperty("weaponSecondary", &A::weaponSecondary), "Sekundarna zbran.");
    def.Property("projectilePrediction", &A::projectilePrediction, "");
    def.Property("projectilePredictionIndependent", &A::projectilePredictionIndependent, "");
    // Controller and AI.
    def.Method("SetController", &A::SetController, "");
    def.Method("GetController", &GetController, "");
    def.Method("GetAIController", &A::GetAIController, "AI ovladac, inak NULL.");
    def.Method("EnableController", &A::EnableController, "");
    def.Method("DisableController", &A::DisableController, "Vypne ovladac a vycentruje volant.");
    def.Method("AddMainTarget", &A::AddMainTarget, "Hlavny ciel pre AI ovladac.");
    def.Method("AddIdleTarget", &A::AddIdleTarget, "Ciel necinnosti pre AI ovladac.");
    def.Property("leadership", &A::leadership, "");
    def.Property("leadershipMin", &A::leadershipMin, "");
    def.Property("leadershipMax", &A::leadershipMax, "");
    // Modifiers.
    def.Method("AddModifier", &A::AddModifier, "Prida modifikator hernej triedy; vrati jeho id.");
    def.Method("AddModifierUnique", &A::AddModifierUnique, "Ako AddModifier, ak taky modifikator este nema.");
    def.Method("GetModifier", &A::GetModifier, "");
    def.Method("GetModifierByName", &A::GetModifierByName, "");
    def.Method("RemoveModifier", &A::RemoveModifier, "");
    def.Method("RemoveModifierByName", &A::RemoveModifierByName, "Odstrani ich v dalsom ticku.");
    def.Method("RemoveAllModifiers", &A::RemoveAllModifiers, "");
    def.Property("hasBeenSlowedThisTick", &A::hasBeenSlowedThisTick, "");
    // Timers.
    def.VarMethod("CreateTimer", &A::CreateTimer, "Cas, meno funkcie a jej parametre.");
    // Sounds and destruction effects.
    def.Method("AttachSound", &A::AttachSound, "Zvuk, ktory ide s aktorom; vrati jeho handle.");
    def.Method("DetachSound", &A::DetachSound, "");
    def.Method("PlayMovementSound", &A::StartMovementSound, "");
    def.Method("StopMovementSound", &A::StopMovementSound, "");
    def.Method("StopEngineSound", &A::StopEngineSound, "");
    def.Method("PlayAmbientAnimation", &A::PlayAmbientAnimation, "");
    def.Method("PlayDestructionSound", &A::PlayDestructionSound, "");
    def.Method("PlayDestructionAnimation", &A::PlayDestructionAnimation, "");
    def.Method("PlayDestruction", &A::PlayDestruction, "Model znicenia, jeho animacia a zvuk.");
    def.Method("CreateDestructionParticle", &A::CreateDestructionParticle, "");
    def.Property("soundPrimaryFire", &A::soundPrimaryFire, "");
    def.Property("soundSecondaryFire", &A::soundSecondaryFire, "");
    def.Property("soundMovement", &A::soundMovement, "");
    def.Property("soundDeath", &A::soundDeath, "");
    def.Property("soundSplash", &A::soundSplash, "");
    def.Property("useIslandImpactSound", &A::useIslandImpactSound, "");
    def.Property("deadAnimation", &A::deadAnimation, "");
    def.Property("deathParticle", &A::deathParticle, "");
    def.Property("deathParticleSize", &A::deathParticleSize, "");
    def.Property("randomDeathParticle", &A::randomDeathParticle, "");
    def.WriteDocXml(CClassStatics<A>::documentation);
    SetBaseClassIndex(ClassIndexOf<A>(), ClassIndexOf<CLocatedNamedObject>());
}

void CActorSimple::DefineScriptInterface() { SetBaseClassIndex(ClassIndexOf<CActorSimple>(), ClassIndexOf<CActor>()); }
namespace {

// The actor's own inventory. Scripts read it; an assignment would leave the actor deleting an inventory it
// does not own (and lose its own), so it is refused with a report.
class CInventoryProperty : public interface_property {
public:
    CInventoryProperty() : interface_property("inventory", CClassStatics<CInventory>::type) {}

    intptr_t Get(CVirtualMachine*, CObjectInterface* object) const override {
        return PtrToSlot(static_cast<CObjectInterface*>(Owner(object)->inventory));
    }
    void Set(CObjectInterface* object, intptr_t) const override {
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "actor")
         << "The inventory belongs to its actor; the assignment to inventory of " << Owner(object)->name
         << " is ignored")
            .Verify();
    }

private:
    static CActorWithInventory* Owner(CObjectInterface* object) {
        auto* actor = dynamic_cast<CActorWithInventory*>(object);
        if (!actor) throw CScriptRuntimeError("property of CActorWithInventory used on another object", "");
        return actor;
    }
};

}  // namespace

void CActorWithInventory::DefineScriptInterface() {
    CInterfaceDefinition<CActorWithInventory> def;
    def.AddProperty(new CInventoryProperty(), "Inventar aktora.");
    def.WriteDocXml(CClassStatics<CActorWithInventory>::documentation);
    SetBaseClassIndex(ClassIndexOf<CActorWithInventory>(), ClassIndexOf<CActor>());
}
void CActorSpawner::DefineScriptInterface() {
    using S = CActorSpawner;
    CInterfaceDefinition<S> def;
    def.Method("Enable", &S::Enable, "Zapne spawner.");
    def.Method("Disable", &S::Disable, "Vypne spawner.");
    def.Method("AddSpawningPoint", &S::AddSpawningPoint, "Prida bod, kde sa jednotky objavuju.");
    def.Method("AddUnit", &S::AddUnit, "Prida triedu jednotky.");
    def.Method("ClearUnits", &S::ClearUnits, "");
    def.Method("ResetUnitsSpawnedCount", &S::ResetUnitsSpawnedCount, "");
    def.Method("RemoveAllSpawningPoints", &S::RemoveAllSpawningPoints, "");
    def.Method("KillAllUnits", &S::KillAllUnits, "");
    def.Method("SetSeed", &S::SetSeed, "");
    def.Property("unitsMaxCount", &S::unitsMaxCount, "Najviac jednotiek naraz.");
    def.Property("unitsToSpawn", &S::unitsToSpawn, "");
    def.Property("startAtFullSpeed", &S::startAtFullSpeed, "");
    def.Property("spawningInterval", &S::spawningInterval, "");
    def.Property("enabled", &S::enabled, "");
    def.Property("spawningMethod", &S::spawningMethod, "");
    def.Property("spawnOffset", &S::spawnOffset, "");
    def.WriteDocXml(CClassStatics<S>::documentation);
    SetBaseClassIndex(ClassIndexOf<S>(), ClassIndexOf<CActorSimple>());
}

void CModifier::DefineScriptInterface() {
    CInterfaceDefinition<CModifier> def;
    def.AddProperty(new CActorLinkProperty<CModifier>("owner", &CModifier::owner), "owner");
    def.Property("lifeStatus", &CModifier::lifeStatus, "life status");
    def.WriteDocXml(CClassStatics<CModifier>::documentation);
    SetBaseClassIndex(ClassIndexOf<CModifier>(), ClassIndexOf<CGameClass>());
}

// Neither kind has members of its own.
void CTerrainActor::DefineScriptInterface() {
    SetBaseClassIndex(ClassIndexOf<CTerrainActor>(), ClassIndexOf<CActor>());
}
void CWaver::DefineScriptInterface() { SetBaseClassIndex(ClassIndexOf<CWaver>(), ClassIndexOf<CActor>()); }

void ProvideActorScriptClasses() {
    ProvideScriptClass<CActor>("CActor");
    ProvideScriptClass<CActorSimple>("CActorSimple");
    ProvideScriptClass<CActorWithInventory>("CActorWithInventory");
    ProvideScriptClass<CActorSpawner>("CActorSpawner");
    ProvideScriptClass<CModifier>("CModifier");
    ProvideScriptClass<CIsland>("CIsland");
    ProvideScriptClass<CTerrainActor>("CTerrainActor");
    ProvideScriptClass<CWaver>("CWaver");
    ProvideScriptClass<CAITarget>("CAITarget");
    ProvideScriptClass<CTargetArray>("CTargetArray");
    ProvideScriptClass<CBuildingTarget>("CBuildingTarget");
    ProvideShotScriptClasses();
    ProvidePlayerScriptClasses();
    ProvideAIScriptClasses();
}
