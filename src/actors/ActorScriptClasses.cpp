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
#include "game/JoiningMembers.h"

using namespace ossel;

namespace {

// The mounted weapon of a slot. Scripts read it; a weapon is mounted only through SetWeapon and
// SetWeaponSecondary, which keep its reference and owner: a plain assignment would leave the actor
// holding an object it has no reference to, so it is refused with a report.
class CWeaponSlotProperty : public interface_property {
public:
    // Keeps a pointer to the actor member for the slot, so one class serves both "weapon" and
    // "weaponSecondary"; the property is typed as CWeapon for scripts.
    CWeaponSlotProperty(const char* name, CWeapon* CActor::*slot)
        : interface_property(name, CClassStatics<CWeapon>::type), slot_(slot) {}

    // Reads the slot through the member pointer once Owner has confirmed the object is an actor. A
    // script thus sees whatever the slot holds at the moment of the read.
    intptr_t Get(CVirtualMachine*, CObjectInterface* object) const override {
        return PtrToSlot(static_cast<CObjectInterface*>(Owner(object)->*slot_));
    }
    // The value is dropped and only a report is made. Owner runs first, so the property used on a
    // non-actor throws a script error instead of reporting.
    void Set(CObjectInterface* object, intptr_t) const override {
        CActor* actor = Owner(object);
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "actor")
         << "A weapon is mounted with SetWeapon; the assignment to " << GetName() << " of " << actor->name
         << " is ignored")
            .Verify();
    }

private:
    // The dynamic_cast lets Get and Set reject any object that is not a CActor, which turns a
    // wrong use from a script into a script runtime error.
    static CActor* Owner(CObjectInterface* object) {
        auto* actor = dynamic_cast<CActor*>(object);
        if (!actor) throw CScriptRuntimeError("property of CActor used on another object", "");
        return actor;
    }
    // Which of the actor's two weapon pointers this property reads.
    CWeapon* CActor::*slot_;
};

// Exposes the controller field to scripts as a plain function taking the actor; it is registered
// under "GetController" below in place of a member method.
CController* GetController(CActor* actor) { return actor->controller; }

}  // namespace

// Every method and property scripts see on CActor is registered here into one definition, in
// groups. The documentation is written only after the last registration, so anything added after
// WriteDocXml would be missing from it. The last step links CActor's script class to
// CLocatedNamedObject's as its base.
void CActor::DefineScriptInterface() {
    using A = CActor;
    // Each Method and Property call below adds to this definition; the script names given are what
    // scripts use, whatever the member is called.
    CInterfaceDefinition<A> def;
    // Life, ticking and removal.
    JoiningMethod(def, "SetDead", &A::SetDead, "Nastavi aktora ako mrtveho; vrati NULL.");
    JoiningMethod(def, "Remove", &A::Remove, "Odstrani aktora z hry; vrati NULL.");
    // Revive, SetDestroyableInInit and SetTickableInInit are registered with def.Method, unlike
    // their neighbours.
    def.Method("Revive", &A::Revive, "Ozivi aktora v tom istom ticku.");
    JoiningMethod(def, "SetDestroyable", &A::SetDestroyable,
                  "Zapise aktora do zoznamu znicitelnych alebo ho z neho vyberie.");
    def.Method("SetDestroyableInInit", &A::SetDestroyableInInit, "Ako SetDestroyable, len v Init.");
    JoiningMethod(def, "SetTickable", &A::SetTickable, "Zapise aktora do zoznamu tickovanych alebo ho z neho vyberie.");
    def.Method("SetTickableInInit", &A::SetTickableInInit, "Ako SetTickable, len v Init.");
    def.Method("IsProjectile", &A::IsProjectile, "Ci je aktor projektil.");
    // The properties below bind actor fields by member pointer, so scripts read and write those
    // fields under these names.
    def.Property("frozen", &A::frozen, "Zmrazeny aktor nerobi nic vo svojom ticku.");
    def.Property("spawnTime", &A::spawnTime, "Herny cas vytvorenia.");
    def.Property("specialMissionID", &A::specialMissionID, "Cislo pre skripty misie.");
    // Health, damage and rewards.
    def.Method("SetHealth", &A::SetHealth, "Nastavi zdravie, orezane na 0 az maxHealth.");
    def.Method("InitHealth", &A::InitHealth, "Nastavi zdravie aj maximalne zdravie.");
    JoiningMethod(def, "TakeDamage", &A::TakeDamage, "Poskodenie zijuceho znicitelneho aktora.");
    JoiningMethod(def, "ProjectileHit", &A::ProjectileHit, "Zasah projektilom.");
    def.Property("health", &A::health, "Zdravie.");
    def.Property("maxHealth", &A::maxHealth, "Maximalne zdravie.");
    def.Property("healTimer", &A::healTimer, "Casovac liecenia.");
    def.Property("armorProjectile", &A::armorProjectile, "Pancier proti strelam.");
    def.Property("armorTorpedo", &A::armorTorpedo, "Pancier proti torpedam.");
    def.Property("armorFire", &A::armorFire, "Pancier proti ohnu.");
    def.Property("armorSiege", &A::armorSiege, "Pancier proti obliehaniu.");
    // Flags such as isBoss, isUnit, stunnable and flammable are registered as plain fields with no
    // method around them.
    def.Property("isBoss", &A::isBoss, "Ci je aktor boss.");
    def.Property("isUnit", &A::isUnit, "Ci je aktor jednotka.");
    def.Property("stunnable", &A::stunnable, "Ci sa da aktor omracit.");
    def.Property("temporaryUnstunnable", &A::temporaryUnstunnable, "Docasne sa neda omracit.");
    def.Property("flammable", &A::flammable, "Ci sa da aktor zapalit.");
    def.Property("value", &A::value, "Hodnota aktora pre skripty.");
    def.Property("worth", &A::worth, "Odmena za znicenie.");
    def.Property("groupID", &A::groupID, "Cislo skupiny.");
    // Drop and reward fields; nothing in this method checks their values.
    def.Property("dropPickup", &A::dropPickup, "Herna trieda veci, ktora po aktorovi ostane.");
    def.Property("dropChance", &A::dropChance, "Sanca, ze vec ostane.");
    def.Property("dynamicDropChance", &A::dynamicDropChance, "Menliva sanca, ze vec ostane.");
    def.Property("dropAdrenaline", &A::dropAdrenaline, "Adrenalin za znicenie.");
    def.Property("pickupID", &A::pickupID, "Cislo veci, ktora ostane.");
    // Health bar and radar.
    def.Property("healthBarPosX", &A::healthBarPosX, "Poloha ukazovatela zdravia, os x.");
    def.Property("healthBarPosY", &A::healthBarPosY, "Poloha ukazovatela zdravia, os y.");
    def.Property("healthBarSizeX", &A::healthBarSizeX, "Sirka ukazovatela zdravia.");
    def.Property("healthBarSizeY", &A::healthBarSizeY, "Vyska ukazovatela zdravia.");
    def.Property("hideHealthBar", &A::hideHealthBar, "Skryje ukazovatel zdravia.");
    def.Property("visibleOnRadar", &A::visibleOnRadar, "Ci je aktor na radare.");
    def.Property("escortSocketsToShow", &A::escortSocketsToShow, "Kolko miest eskorty sa ukaze.");
    // Movement and steering.
    def.Method("ChangeMaxSpeed", &A::ChangeMaxSpeed, "Nova maximalna rychlost; skutocna rychlost ostane.");
    // For an attached actor this adds the parent's modelRotation to the actor's own rotation.
    def.Method("GetRotation", &A::GetRotation, "Natocenie aktora, s natocenim modelu rodica ked je pripojeny.");
    // Adds the grandparent's modelRotation to the parent's rotation when there is a grandparent.
    def.Method("GetParentRotation", &A::GetParentRotation, "Natocenie rodica, 0 bez rodica.");
    def.Method("GetModelRotation", &A::GetModelRotation, "Natocenie modelu.");
    // On an attached actor the argument is ignored; the parent's modelRotation plus the actor's
    // rotation is used instead.
    def.Method("SetModelRotation", &A::SetModelRotation, "Nastavi natocenie modelu.");
    // The two angles are only stored; the next SetModelRotation adds them to the model's yaw and
    // pitch.
    def.Method("Set3DRotation", &A::Set3DRotation, "Dva dalsie uhly natocenia modelu.");
    // A non-finite coordinate is reported and the call does nothing. The body is placed at z 0
    // whatever z the script passes.
    def.Method("MoveTo", &A::MoveTo, "Presunie aktora aj jeho fyzicke telo na bod.");
    def.Method("LocateAtNavpoint", &A::LocateAtNavpoint, "Postavi aktora na navigacny bod podla mena.");
    def.Method("LocateAtNavpointByObject", &A::LocateAtNavpointByObject, "Postavi aktora na navigacny bod.");
    def.Method("CalculateDirectionToTarget", &A::CalculateDirectionToTarget, "Smer k bodu s vyhybanim.");
    def.Method("CalculateDirectionToAITarget", &A::CalculateDirectionToAITarget, "Smer k AI cielu.");
    // Gives the angle from the point towards the actor; the second and third arguments are not
    // used, and a null point gives 0.
    def.Method("GetHitNormalRotation", &A::GetHitNormalRotation, "Smer od bodu k aktorovi.");
    // Steering fields; the script sets them directly.
    def.Property("rotationDesired", &A::rotationDesired, "Ziadane natocenie.");
    def.Property("speedDesired", &A::speedDesired, "Ziadana rychlost.");
    def.Property("rotationSpeed", &A::rotationSpeed, "Rychlost otacania.");
    def.Property("rotationSpeedDependency", &A::rotationSpeedDependency, "Zavislost otacania od rychlosti.");
    def.Property("volant", &A::volant, "Natocenie volantu.");
    def.Property("volantSpeed", &A::volantSpeed, "Rychlost volantu.");
    def.Property("acceleration", &A::acceleration, "Zrychlenie.");
    // Zero turns the lean off; otherwise SetModelRotation multiplies the pitch and the height by
    // it.
    def.Property("naklananie", &A::naklananie, "Naklananie v zakrute.");
    def.Property("boostRotationSpeed", &A::boostRotationSpeed, "Rychlost otacania pri zrychleni.");
    def.Property("boostVolantSpeed", &A::boostVolantSpeed, "Rychlost volantu pri zrychleni.");
    // While boosting, a value of 0 means no lean. Without boost, the lean begins once speed is
    // above this value minus 1.
    def.Property("boostSpeedMultiplier", &A::boostSpeedMultiplier, "Nasobok rychlosti pri zrychleni.");
    // Read as a number; any nonzero value counts as boosting in SetModelRotation.
    def.Property("boostActive", &A::boostActive, "Ci je zrychlenie zapnute.");
    // Rocking on the waves.
    def.Method("AddKnisanie", &A::AddKnisanie, "Prida rychlost knisania.");
    // Only plain TYPE_ACTOR actors with no parent wave; others keep these values unused.
    def.Property("vlnenieAmountX", &A::vlnenieAmountX, "Vlnenie okolo osi x.");
    def.Property("vlnenieAmountY", &A::vlnenieAmountY, "Vlnenie okolo osi y.");
    // X is weighted by 0.1 and Y by 0.02 when the rock tilt turns into yaw and pitch.
    def.Property("knisanieAmountX", &A::knisanieAmountX, "Knisanie okolo osi x.");
    def.Property("knisanieAmountY", &A::knisanieAmountY, "Knisanie okolo osi y.");
    // Three times this value sets both the spring stiffness and the damping scale of the rock.
    def.Property("knisanieSpeed", &A::knisanieSpeed, "Rychlost knisania.");
    def.Property("knisanieDump", &A::knisanieDump, "Tlmenie knisania.");
    // Caps the velocity change fed into the rock; a value at or below 0.001 means no cap.
    def.Property("knisanieLimit", &A::knisanieLimit, "Najvacsie knisanie.");
    def.Property("knisanieOnHit", &A::knisanieOnHit, "Knisanie pri zasahu.");
    // Physics.
    JoiningMethod(def, "WakeUp", &A::WakeUp, "Zobudi fyziku aktora.");
    // Ignored when physicsPriority is nonzero. When the last argument is true, the force is queued
    // instead of applied, and it is kept without the halving that an immediate push gets.
    JoiningMethod(def, "AddImpulse", &A::AddImpulse,
                  "Posunie aktora: bod, smer, sila a ci sa ma pridavat v kazdom kroku.");
    // The returned vector is the actor's own, so keep its values before the next call; it is zero
    // when there is no body or no point.
    def.Method("GetVelocityInPoint", &A::GetVelocityInPoint,
               "Vektor s rychlostou tela v bode (vlastny vektor aktora, dalsie volanie ho prepise).");
    // Destroys the body and sets staticActor to 1; nothing in the shown code builds a new body
    // afterwards.
    def.Method("ConvertToStaticActor", &A::ConvertToStaticActor, "Zrusi fyzicke telo aktora.");
    def.Property("softPhysics", &A::softPhysics, "Makka fyzika pri kontakte.");
    // Any nonzero value makes AddImpulse do nothing.
    def.Property("physicsPriority", &A::physicsPriority, "Priorita pri kontakte.");
    // Nonzero keeps AddImpulse from waking the body.
    def.Property("physicsAlwaysSleeping", &A::physicsAlwaysSleeping, "Fyzika vzdy spi.");
    // Weight and friction both scale the drive force; friction alone also sets the linear damping
    // per step.
    def.Property("weight", &A::weight, "Hmotnost.");
    def.Property("friction", &A::friction, "Trenie.");
    // Scales the share of angular velocity removed each physics step.
    def.Property("angularDampening", &A::angularDampening, "Tlmenie otacania.");
    // Registered as a field; ConvertToStaticActor also sets it, but writing it does not remove the
    // body.
    def.Property("staticActor", &A::staticActor, "Staticky aktor bez pohybu tela.");
    def.Property("width", &A::width, "Sirka.");
    def.Property("length", &A::length, "Dlzka.");
    // Collision and hits.
    def.Method("CreateUniqueCollisionID", &A::CreateUniqueCollisionID, "Nove kolizne cislo.");
    def.Method("FlatCollision", &A::FlatCollision, "Kolizne tvary ostanu vodorovne.");
    def.Method("IsPointInside", &A::IsPointInside, "Ci bod zasiahne aktora vo vrstvach masky.");
    def.Method("CheckCollisionWithActor", &A::CheckCollisionWithActor, "Ci sa tvary aktorov prekryvaju.");
    def.Method("GetAttackedPoint", &A::GetAttackedPoint, "Bod, na ktory sa utoci.");
    def.Property("collisionID", &A::collisionID, "Kolizne cislo; rovnake cisla sa nezrazaju.");
    // 0 skips the callback. The contact code sets it to 0 when the script lacks "ContactCallback"
    // and turns -1 into 1 once the function is found.
    def.Property("hasContactCallback", &A::hasContactCallback, "-1 nezistene, 0 nie, 1 ano, 2 vzdy.");
    def.Property("check3DPosition", &A::check3DPosition, "Zasahy podla vysky.");
    def.Property("stopsAllyProjectiles", &A::stopsAllyProjectiles, "Zastavi aj strely spojencov.");
    // Model and height layers.
    def.Method("UpdateModel", &A::UpdateModel, "Zapise polohu aktora do modelu a tela.");
    def.Method("SetHeightLayerByIndex", &A::SetHeightLayerByIndex, "Vrstva shape2D podla mena uzla a indexu.");
    def.Method("GetModelHeight", &A::GetModelHeight, "Polovica vysky modelu.");
    def.Property("seaLevelAfterDead", &A::seaLevelAfterDead, "Hladina po smrti.");
    // Attachments.
    JoiningMethod(def, "AttachTo", &A::AttachTo, "Pripoji aktora na socket ineho aktora.");
    def.Method("Detach", &A::Detach, "Odpoji aktora.");
    def.Method("GetAttachment", &A::GetAttachment, "Pripojeny aktor podla indexu.");
    def.Method("GetAttachmentParent", &A::GetAttachmentParent, "Aktor, na ktorom je pripojeny.");
    def.Method("GetNumAttachments", &A::GetNumAttachments, "Pocet pripojenych aktorov.");
    // Weapons.
    JoiningMethod(def, "SetWeapon", &A::SetWeapon, "Primarna zbran podla mena hernej triedy.");
    JoiningMethod(def, "SetWeaponSecondary", &A::SetWeaponSecondary, "Sekundarna zbran podla mena hernej triedy.");
    // The definition takes the custom property object in place of a field binding, so reads pass
    // through CWeaponSlotProperty::Get and writes are refused.
    def.AddProperty(new CWeaponSlotProperty("weapon", &A::weapon), "Primarna zbran.");
    def.AddProperty(new CWeaponSlotProperty("weaponSecondary", &A::weaponSecondary), "Sekundarna zbran.");
    // Aiming lead fields, bound directly.
    def.Property("projectilePrediction", &A::projectilePrediction, "Predstih pri mireni.");
    def.Property("projectilePredictionIndependent", &A::projectilePredictionIndependent, "Predstih bez nasobku hry.");
    // Controller and AI.
    JoiningMethod(def, "SetController", &A::SetController, "Nastavi ovladac.");
    // Registered as a free function, not a member pointer, since it only reads the controller
    // field.
    def.Method("GetController", &GetController, "Ovladac aktora.");
    def.Method("GetAIController", &A::GetAIController, "AI ovladac, inak NULL.");
    def.Method("EnableController", &A::EnableController, "Zapne ovladac.");
    def.Method("DisableController", &A::DisableController, "Vypne ovladac a vycentruje volant.");
    // Target methods for the AI controller; GetAIController above returns NULL otherwise.
    JoiningMethod(def, "AddMainTarget", &A::AddMainTarget, "Hlavny ciel pre AI ovladac.");
    JoiningMethod(def, "AddIdleTarget", &A::AddIdleTarget, "Ciel necinnosti pre AI ovladac.");
    def.Property("leadership", &A::leadership, "Vodcovstvo pri vybere eskorty.");
    def.Property("leadershipMin", &A::leadershipMin, "Najmensie vodcovstvo.");
    def.Property("leadershipMax", &A::leadershipMax, "Najvacsie vodcovstvo.");
    // Modifiers.
    JoiningMethod(def, "AddModifier", &A::AddModifier, "Prida modifikator hernej triedy; vrati jeho id.", -1);
    // Returns the id of a live modifier of that class when one is present; one marked for removal
    // does not count, so a new one is added in its place.
    JoiningMethod(def, "AddModifierUnique", &A::AddModifierUnique, "Ako AddModifier, ak taky modifikator este nema.",
                  -1);
    def.Method("GetModifier", &A::GetModifier, "Modifikator podla id.");
    // Finds only modifiers whose lifeStatus is 0, comparing names without case.
    def.Method("GetModifierByName", &A::GetModifierByName, "Modifikator podla hernej triedy.");
    // Detaches at once and runs its "OnDetach"; an error there reaches the caller.
    def.Method("RemoveModifier", &A::RemoveModifier, "Odstrani modifikator podla id.");
    // Only sets lifeStatus to 2 on every modifier of that class; the detach happens in
    // RemoveFinishedModifiers.
    def.Method("RemoveModifierByName", &A::RemoveModifierByName, "Odstrani ich v dalsom ticku.");
    // A call made from an "OnDetach" during a running pass returns at once; a failing "OnDetach"
    // ends the pass and its error reaches the caller.
    def.Method("RemoveAllModifiers", &A::RemoveAllModifiers, "Odstrani vsetky modifikatory.");
    def.Property("hasBeenSlowedThisTick", &A::hasBeenSlowedThisTick, "Spomaleny v tomto ticku.");
    // Timers.
    def.VarMethod("CreateTimer", &A::CreateTimer, "Cas, meno funkcie a jej parametre.");
    // Sounds and destruction effects.
    JoiningMethod(def, "AttachSound", &A::AttachSound, "Zvuk, ktory ide s aktorom; vrati jeho handle.", -1);
    def.Method("DetachSound", &A::DetachSound, "Odpoji zvuk podla handle.");
    // The script name differs from the member: "PlayMovementSound" calls StartMovementSound.
    JoiningMethod(def, "PlayMovementSound", &A::StartMovementSound, "Zvuk pohybu.");
    def.Method("StopMovementSound", &A::StopMovementSound, "Zastavi zvuk pohybu.");
    // Sound and destruction effects; each is a direct method call with no state kept here.
    def.Method("StopEngineSound", &A::StopEngineSound, "Zastavi zvuk motora.");
    def.Method("PlayAmbientAnimation", &A::PlayAmbientAnimation, "Animacia necinnosti.");
    def.Method("PlayDestructionSound", &A::PlayDestructionSound, "Zvuk znicenia.");
    def.Method("PlayDestructionAnimation", &A::PlayDestructionAnimation, "Animacia znicenia.");
    def.Method("PlayDestruction", &A::PlayDestruction, "Model znicenia, jeho animacia a zvuk.");
    def.Method("CreateDestructionParticle", &A::CreateDestructionParticle, "Efekt znicenia.");
    // Sound and effect names are plain fields; nothing here checks them.
    def.Property("soundPrimaryFire", &A::soundPrimaryFire, "Zvuk primarnej zbrane.");
    def.Property("soundSecondaryFire", &A::soundSecondaryFire, "Zvuk sekundarnej zbrane.");
    def.Property("soundMovement", &A::soundMovement, "Zvuk pohybu.");
    def.Property("soundDeath", &A::soundDeath, "Zvuk smrti.");
    def.Property("soundSplash", &A::soundSplash, "Zvuk dopadu do vody.");
    def.Property("useIslandImpactSound", &A::useIslandImpactSound, "Zasah znie ako zasah ostrova.");
    def.Property("deadAnimation", &A::deadAnimation, "Animacia smrti.");
    def.Property("deathParticle", &A::deathParticle, "Efekt smrti.");
    def.Property("deathParticleSize", &A::deathParticleSize, "Velkost efektu smrti.");
    def.Property("randomDeathParticle", &A::randomDeathParticle, "Nahodny efekt smrti.");
    // Runs after every registration so the documentation lists all of them.
    def.WriteDocXml(CClassStatics<A>::documentation);
    // CActor's script class takes CLocatedNamedObject's as its base; the kinds below link to
    // CActor the same way.
    SetBaseClassIndex(ClassIndexOf<A>(), ClassIndexOf<CLocatedNamedObject>());
}

// Adds no members; only the base link to CActor.
void CActorSimple::DefineScriptInterface() { SetBaseClassIndex(ClassIndexOf<CActorSimple>(), ClassIndexOf<CActor>()); }
namespace {

// The actor's own inventory. Scripts read it; an assignment would leave the actor deleting an inventory it
// does not own (and lose its own), so it is refused with a report.
class CInventoryProperty : public interface_property {
public:
    // The name is fixed, so this class serves only "inventory".
    CInventoryProperty() : interface_property("inventory", CClassStatics<CInventory>::type) {}

    // Reads the actor's own inventory pointer once Owner has confirmed the object.
    intptr_t Get(CVirtualMachine*, CObjectInterface* object) const override {
        return PtrToSlot(static_cast<CObjectInterface*>(Owner(object)->inventory));
    }
    // Owner runs while the message is built, so the property used on an object of another kind
    // throws before any report is made.
    void Set(CObjectInterface* object, intptr_t) const override {
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "actor")
         << "The inventory belongs to its actor; the assignment to inventory of " << Owner(object)->name
         << " is ignored")
            .Verify();
    }

private:
    // The dynamic_cast rejects objects that are not CActorWithInventory with a script runtime
    // error.
    static CActorWithInventory* Owner(CObjectInterface* object) {
        auto* actor = dynamic_cast<CActorWithInventory*>(object);
        if (!actor) throw CScriptRuntimeError("property of CActorWithInventory used on another object", "");
        return actor;
    }
};

}  // namespace

// The only addition to CActor is the read-only inventory property.
void CActorWithInventory::DefineScriptInterface() {
    CInterfaceDefinition<CActorWithInventory> def;
    def.AddProperty(new CInventoryProperty(), "Inventar aktora.");
    def.WriteDocXml(CClassStatics<CActorWithInventory>::documentation);
    SetBaseClassIndex(ClassIndexOf<CActorWithInventory>(), ClassIndexOf<CActor>());
}
// The spawner's script interface: methods to switch it on and off, to set its points and units,
// and its tuning fields.
void CActorSpawner::DefineScriptInterface() {
    using S = CActorSpawner;
    CInterfaceDefinition<S> def;
    // Enable goes through JoiningMethod, while Disable and the rest use def.Method.
    JoiningMethod(def, "Enable", &S::Enable, "Zapne spawner.");
    def.Method("Disable", &S::Disable, "Vypne spawner.");
    def.Method("AddSpawningPoint", &S::AddSpawningPoint, "Prida bod, kde sa jednotky objavuju.");
    def.Method("AddUnit", &S::AddUnit, "Prida triedu jednotky.");
    def.Method("ClearUnits", &S::ClearUnits, "Zabudne triedy jednotiek.");
    def.Method("ResetUnitsSpawnedCount", &S::ResetUnitsSpawnedCount, "Vynuluje pocet vytvorenych jednotiek.");
    def.Method("RemoveAllSpawningPoints", &S::RemoveAllSpawningPoints, "Odstrani vsetky body.");
    def.Method("KillAllUnits", &S::KillAllUnits, "Znici vsetky vytvorene jednotky.");
    def.Method("SetSeed", &S::SetSeed, "Semienko nahody spawnera.");
    // Spawn limits and timing are plain fields; nothing in this method checks their ranges.
    def.Property("unitsMaxCount", &S::unitsMaxCount, "Najviac jednotiek naraz.");
    def.Property("unitsToSpawn", &S::unitsToSpawn, "Kolko jednotiek sa ma vytvorit.");
    def.Property("startAtFullSpeed", &S::startAtFullSpeed, "Jednotka zacne plnou rychlostou.");
    def.Property("spawningInterval", &S::spawningInterval, "Cas medzi dvoma jednotkami.");
    def.Property("enabled", &S::enabled, "Ci je spawner zapnuty.");
    def.Property("spawningMethod", &S::spawningMethod, "Sposob vyberu bodu.");
    def.Property("spawnOffset", &S::spawnOffset, "Nahodna vzdialenost jednotky od bodu.");
    def.WriteDocXml(CClassStatics<S>::documentation);
    // Its base is CActorSimple, so the spawner sits in the chain CActorSimple, then CActor, then
    // CLocatedNamedObject.
    SetBaseClassIndex(ClassIndexOf<S>(), ClassIndexOf<CActorSimple>());
}

// The owner and lifeStatus of a modifier are visible to scripts.
void CModifier::DefineScriptInterface() {
    CInterfaceDefinition<CModifier> def;
    // The owner reads null once the modifier has left its actor's list, also when its "OnDetach"
    // failed.
    def.AddProperty(new CActorLinkProperty<CModifier>("owner", &CModifier::owner), "owner");
    // Writable from scripts: 2 marks the modifier for RemoveFinishedModifiers, and
    // GetModifierByName finds a modifier only while the value is 0.
    def.Property("lifeStatus", &CModifier::lifeStatus, "life status");
    def.WriteDocXml(CClassStatics<CModifier>::documentation);
    SetBaseClassIndex(ClassIndexOf<CModifier>(), ClassIndexOf<CGameClass>());
}

// Neither kind has members of its own.
void CTerrainActor::DefineScriptInterface() {
    SetBaseClassIndex(ClassIndexOf<CTerrainActor>(), ClassIndexOf<CActor>());
}
void CWaver::DefineScriptInterface() { SetBaseClassIndex(ClassIndexOf<CWaver>(), ClassIndexOf<CActor>()); }

// Gives each class its script name, then calls the shot, player and AI providers for their own
// classes.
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
