// The script interfaces of weapons, projectiles, beams and the weapon array.

#include "actors/ActorScriptClasses.h"
#include "actors/Beam.h"
#include "actors/GameObjects.h"
#include "actors/WeaponArray.h"
#include "ossel/Exceptions.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "game/JoiningMembers.h"

using namespace ossel;

namespace {

// A projectile's owner as scripts write it: the projectile holds the new owner and gives the old back, so
// that its own release of the owner stays balanced.
class CProjectileOwnerProperty : public interface_property {
public:
    // Registers the property under the script name "owner" with the script type of CActor, the
    // type Get and Set convert through.
    CProjectileOwnerProperty() : interface_property("owner", CClassStatics<CActor>::type) {}

    // Reads the owner field directly; Owner throws first when the object is not a projectile, so a
    // wrong object never reaches the field.
    intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const override {
        return detail::ResultConv<CActor*>::To(vm, Owner(object)->owner);
    }
    // Converts the script value to an actor, passing the property name and argument index 0 for
    // conversion errors, and stores it only through SetOwner, never by assigning the field.
    void Set(CObjectInterface* object, intptr_t value) const override {
        Owner(object)->SetOwner(detail::ArgConv<CActor*>::From(value, GetName(), 0));
    }

private:
    // The shared type check of Get and Set: any object that is not a CProjectile, or derived from
    // it, raises a script runtime error instead of being used.
    static CProjectile* Owner(CObjectInterface* object) {
        auto* projectile = dynamic_cast<CProjectile*>(object);
        if (!projectile) throw CScriptRuntimeError("property of CProjectile used on another object", "");
        return projectile;
    }
};

}  // namespace

// Builds the weapon's script members in def, writes their documentation, then records
// CLocatedNamedObject as the script base class of CWeapon.
void CWeapon::DefineScriptInterface() {
    using W = CWeapon;
    CInterfaceDefinition<W> def;
    def.Property("fireDelay", &W::fireDelay, "Cas medzi dvoma vystrelmi.");
    def.Property("lastTimeFired", &W::lastTimeFired, "Herny cas posledneho vystrelu.");
    // The owner is exposed through a link property wrapped by RefusingGone rather than as a plain
    // field, unlike the other weapon members.
    def.AddProperty(RefusingGone(new CActorLinkProperty<W>("owner", &W::owner)), "Aktor, ktory nesie zbran.");
    def.Property("gameClassName", &W::gameClassName, "Herna trieda zbrane.");
    def.Property("projectileSpread", &W::projectileSpread, "Sirka vejara strel.");
    def.Property("projectilePower", &W::projectilePower, "Sila jednej strely.");
    def.Property("particle", &W::particle, "Efekt pri vystrele.");
    def.Property("particleAttached", &W::particleAttached, "Ci je efekt pripojeny na zbran.");
    def.Property("particleSize", &W::particleSize, "Velkost efektu.");
    def.Property("numProjectiles", &W::numProjectiles, "Naboje v zasobniku.");
    def.Property("clipSize", &W::clipSize, "Velkost zasobnika.");
    def.Property("reloadTime", &W::reloadTime, "Prestavka po prazdnom zasobniku; -1 bez nabijania.");
    def.Property("ammoConsumption", &W::ammoConsumption, "Naboje na jeden vystrel.");
    def.Property("soundFire", &W::soundFire, "Zvuk vystrelu hraca.");
    def.Property("soundImpactActor", &W::soundImpactActor, "Zvuk zasahu aktora.");
    def.Property("soundImpactIsland", &W::soundImpactIsland, "Zvuk zasahu ostrova.");
    def.Method("GetDirectionToMouseCursor", &W::GetDirectionToMouseCursor, "Smer od zbrane ku kurzoru mysi.");
    // Fire is registered through JoiningMethod rather than def.Method, as are SetUsedWeapon, Init,
    // InitActorPos and InitPosPos further down.
    JoiningMethod(def, "Fire", &W::Fire, "Natoci vezu a vystreli.");
    def.Method("SetProjectilePower", &W::SetProjectilePower, "Nastavi silu strely.");
    def.Method("AttachWeaponModel", &W::AttachWeaponModel, "Model zbrane na socket nositela.");
    def.Method("GetSpawnPoint", &W::GetSpawnPoint, "Poloha bodu, z ktoreho vyletuje strela.");
    def.Method("InitClipSize", &W::InitClipSize, "Nastavi zasobnik aj naboje.");
    def.Method("GetRange", &W::GetRange, "Dostrel zbrane.");
    def.Property("rotateToFireDirection", &W::rotateToFireDirection, "Ci je zbran veza.");
    def.Property("projectileClassName", &W::projectileClassName, "Herna trieda strel.");
    def.Property("projectileModelName", &W::projectileModelName, "Model strel.");
    def.Property("projectileMaxSpeed", &W::projectileMaxSpeed, "Najvyssia rychlost strely.");
    def.Property("projectileMinSpeed", &W::projectileMinSpeed, "Najnizsia rychlost strely.");
    def.Property("projectileLifeSpan", &W::projectileLifeSpan, "Zivotnost strely.");
    def.Property("projectileDestroyable", &W::projectileDestroyable, "Ci sa da strela zostrelit.");
    def.Property("projectileDieOffScreen", &W::projectileDieOffScreen, "Ci strela zanikne mimo obrazovky.");
    def.Property("projectileCombustible", &W::projectileCombustible, "Horlavost strel pre skripty.");
    def.Method("PlayFireSound", &W::PlayFireSound, "Zvuk vystrelu.");
    def.Property("rotationSpeed", &W::rotationSpeed, "Rychlost otacania veze.");
    def.Property("rotationTolerance", &W::rotationTolerance, "Ako blizko musi veza mierit.");
    def.Property("modelDefaultName", &W::modelDefaultName, "Model zbrane.");
    def.Property("weaponAngle", &W::weaponAngle, "Obluk, v ktorom sa veza toci.");
    def.Property("nameID", &W::nameID, "Id lokalizovaneho mena.");
    def.Property("weaponType", &W::weaponType, "Lahka, stredna alebo tazka.");
    def.Property("fireAnimDuration", &W::fireAnimDuration, "Dlzka animacie vystrelu.");
    // Runs after every member of this definition is added, so the documentation it writes lists
    // all of them.
    def.WriteDocXml(CClassStatics<W>::documentation);
    SetBaseClassIndex(ClassIndexOf<W>(), ClassIndexOf<CLocatedNamedObject>());
}

// Same pattern as the weapon: members, documentation, then CActor as the script base class of
// CProjectile.
void CProjectile::DefineScriptInterface() {
    using P = CProjectile;
    CInterfaceDefinition<P> def;
    def.Property("lifeSpan", &P::lifeSpan, "Zivotnost v sekundach; -1 navzdy.");
    def.Property("power", &P::power, "Sila zasahu.");
    def.Property("rayCollision", &P::rayCollision, "Zasahy len ked sa strela nehybe.");
    def.Property("armorType", &P::armorType, "0 strela, 1 torpedo, 2 ohen.");
    def.Property("combustible", &P::combustible, "Ci zapali ciel.");
    def.Method("GetOwner", &P::GetOwner, "Kto vystrelil.");
    def.Method("GetUsedWeapon", &P::GetUsedWeapon, "Zbran, z ktorej vyletela.");
    JoiningMethod(def, "SetUsedWeapon", &P::SetUsedWeapon, "Zbran a jej nositel.");
    def.Method("PlayImpactSound", &P::PlayImpactSound, "Zvuk a efekt zasahu.");
    def.Method("PlaySplashSound", &P::PlaySplashSound, "Zvuk dopadu do vody.");
    def.Property("balisticRotation", &P::balisticRotation, "Nakloni model podla drahy.");
    def.Property("balisticRotationFromScript", &P::balisticRotationFromScript, "Sklon pocita skript.");
    def.Property("balisticAngle", &P::balisticAngle, "Sklon drahy.");
    // The owner uses CProjectileOwnerProperty instead of CActorLinkProperty, so a script write
    // goes through SetOwner; it is still wrapped by RefusingGone like the other actor links.
    def.AddProperty(RefusingGone(new CProjectileOwnerProperty()), "Kto vystrelil.");
    def.Property("dieOffScreen", &P::dieOffScreen, "Strela hraca zanikne mimo obrazovky.");
    def.Property("dieBehindPlayer", &P::dieBehindPlayer, "Strela padne do vody za hracom.");
    def.Property("explosionParticle", &P::explosionParticle, "Efekt zasahu.");
    def.Method("ResetLifeSpan", &P::ResetLifeSpan, "Zivotnost sa pocita odteraz.");
    def.WriteDocXml(CClassStatics<P>::documentation);
    SetBaseClassIndex(ClassIndexOf<P>(), ClassIndexOf<CActor>());
}

// Adds only the target link and airPlaneProjectile; everything else comes from CProjectile, set as
// its base below, and through it from CActor.
void CProjectileBasic::DefineScriptInterface() {
    using P = CProjectileBasic;
    CInterfaceDefinition<P> def;
    def.AddProperty(RefusingGone(new CActorLinkProperty<P>("target", &P::target)), "Na koho sa striela; len na hraca.");
    def.Property("airPlaneProjectile", &P::airPlaneProjectile, "Zasahy vo vyske strely.");
    def.WriteDocXml(CClassStatics<P>::documentation);
    SetBaseClassIndex(ClassIndexOf<P>(), ClassIndexOf<CProjectile>());
}

// The beam exposes just its three initialisers, with empty descriptions; its other script members
// come from CActor.
void CBeamActor::DefineScriptInterface() {
    using B = CBeamActor;
    CInterfaceDefinition<B> def;
    JoiningMethod(def, "Init", &B::Init, "");
    JoiningMethod(def, "InitActorPos", &B::InitActorPos, "");
    JoiningMethod(def, "InitPosPos", &B::InitPosPos, "");
    def.WriteDocXml(CClassStatics<B>::documentation);
    SetBaseClassIndex(ClassIndexOf<B>(), ClassIndexOf<CActor>());
}

// Registers the script classes under names identical to their C++ names; the interfaces of
// CController and CWeaponArray are not defined in this file.
void ProvideShotScriptClasses() {
    ProvideScriptClass<CWeapon>("CWeapon");
    ProvideScriptClass<CProjectile>("CProjectile");
    ProvideScriptClass<CProjectileBasic>("CProjectileBasic");
    ProvideScriptClass<CBeamActor>("CBeamActor");
    ProvideScriptClass<CController>("CController");
    ProvideScriptClass<CWeaponArray>("CWeaponArray");
}
