// The script interfaces of the actor and of the game-object kinds built so far.

#include "actors/ActorScriptClasses.h"

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/Island.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"

using namespace ossel;

void CActor::DefineScriptInterface() {
    using A = CActor;
    CInterfaceDefinition<A> def;
    // Life states and game lists.
    def.Method("SetDead", &A::SetDead, "Nastavi aktora ako mrtveho.");
    def.Method("Remove", &A::Remove, "Odstrani aktora z hry.");
    def.Method("Revive", &A::Revive, "Ozivi aktora v tom istom ticku.");
    def.Method("SetTickable", &A::SetTickable, "");
    def.Method("SetDestroyable", &A::SetDestroyable, "");
    def.Method("SetTickableInInit", &A::SetTickableInInit, "Len v Init.");
    def.Method("SetDestroyableInInit", &A::SetDestroyableInInit, "Len v Init.");
    def.Method("IsProjectile", &A::IsProjectile, "");
    def.Property("frozen", &A::frozen, "Zmrazeny aktor nerobi nic vo svojom ticku.");
    def.VarMethod("CreateTimer", &A::CreateTimer, "Cas, meno funkcie a jej parametre.");
    def.Method("CreateUniqueCollisionID", &A::CreateUniqueCollisionID, "");
    def.Property("collisionID", &A::collisionID, "");
    // Weapons and controller.
    def.Method("SetWeapon", &A::SetWeapon, "Primarna zbran podla mena hernej triedy.");
    def.Method("SetWeaponSecondary", &A::SetWeaponSecondary, "Sekundarna zbran podla mena hernej triedy.");
    // Health and values.
    def.Property("health", &A::health, "");
    def.Property("maxHealth", &A::maxHealth, "");
    def.Property("value", &A::value, "");
    def.Property("weight", &A::weight, "");
    def.Property("worth", &A::worth, "");
    def.Property("leadership", &A::leadership, "");
    def.Property("leadershipMin", &A::leadershipMin, "");
    def.Property("leadershipMax", &A::leadershipMax, "");
    def.Property("soundMovement", &A::soundMovement, "");
    def.Property("specialMissionID", &A::specialMissionID, "");
    def.Property("stopsAllyProjectiles", &A::stopsAllyProjectiles, "");
    def.Property("hasContactCallback", &A::hasContactCallback, "");
    def.WriteDocXml(CClassStatics<A>::documentation);
    SetBaseClassIndex(ClassIndexOf<A>(), ClassIndexOf<CLocatedNamedObject>());
}

void CActorSimple::DefineScriptInterface() { SetBaseClassIndex(ClassIndexOf<CActorSimple>(), ClassIndexOf<CActor>()); }
// The inventory is not offered as a property yet: a script assigning it would leave the actor deleting an
// inventory it does not own.
void CActorWithInventory::DefineScriptInterface() {
    SetBaseClassIndex(ClassIndexOf<CActorWithInventory>(), ClassIndexOf<CActor>());
}
void CActorSpawner::DefineScriptInterface() {
    SetBaseClassIndex(ClassIndexOf<CActorSpawner>(), ClassIndexOf<CActorSimple>());
}

void ProvideActorScriptClasses() {
    ProvideScriptClass<CActor>("CActor");
    ProvideScriptClass<CActorSimple>("CActorSimple");
    ProvideScriptClass<CActorWithInventory>("CActorWithInventory");
    ProvideScriptClass<CActorSpawner>("CActorSpawner");
    ProvideScriptClass<CIsland>("CIsland");
}
