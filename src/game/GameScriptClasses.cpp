// The script interfaces of the game-class bases, and the one provider call of the game world's classes.

#include "game/GameScriptClasses.h"

#include "actors/ActorScriptClasses.h"
#include "actors/Actor.h"
#include "actors/Pickup.h"
#include "actors/Volumes.h"
#include "game/GameClass.h"
#include "game/LocatedNamedObject.h"
#include "game/MissionMarkers.h"
#include "game/ScriptRand.h"
#include "game/SpatialGrid.h"
#include "ossel/CallByName.h"
#include "ossel/Exceptions.h"
#include "ossel/HostHelpers.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/PointerArrays.h"
#include "ossel/RegisterClasses.h"
#include "ossel/VirtualMachine.h"
#include "game/JoiningMembers.h"

using namespace ossel;

namespace {

// A vector property of a located object: reading gives the object's own vector; assigning copies the
// components into it (a null assignment changes nothing), so an object never ends up using a vector it does
// not own.
class CVectorPartProperty : public interface_property {
public:
    using Accessor = CVector& (*)(CLocatedNamedObject&);
    // The property's script type is CVector; the accessor picks which member vector of the owner
    // it stands for.
    CVectorPartProperty(const char* name, Accessor accessor)
        : interface_property(name, CClassStatics<CVector>::type), accessor_(accessor) {}

    // The slot gets the address of the owner's member vector, so a script changing the returned
    // vector's components changes the object itself.
    intptr_t Get(CVirtualMachine*, CObjectInterface* object) const override {
        return PtrToSlot(static_cast<CObjectInterface*>(&accessor_(*Owner(object))));
    }
    // A value that is null or not a CVector fails the cast and is ignored; otherwise the
    // components are assigned into the owner's member, and the script keeps its own vector.
    void Set(CObjectInterface* object, intptr_t value) const override {
        if (auto* given = dynamic_cast<CVector*>(SlotToPtr<CObjectInterface>(value)))
            accessor_(*Owner(object)) = *given;
    }

private:
    // Get and Set both go through here, so using the property on an object of another class raises
    // a script runtime error instead of casting it to the wrong type.
    static CLocatedNamedObject* Owner(CObjectInterface* object) {
        auto* owner = dynamic_cast<CLocatedNamedObject*>(object);
        if (!owner) throw CScriptRuntimeError("property of CLocatedNamedObject used on another object", "");
        return owner;
    }
    // A plain function pointer: the captureless lambdas that DefineScriptInterface passes convert
    // to it.
    Accessor accessor_;
};

}  // namespace

// A call that is not made gives -1, -1.0, "" or null (the call reports why); a function that returns nothing
// gives 0, 0.0, "" or null, never a value the script could take for a failure or an answer it did not give.
std::int32_t CScriptableClassWithScript::ScriptFunc(int count, const intptr_t* args, CType* const* types) {
    // Passes the script call's count, values and types unchanged, together with this object's
    // script, to the int variant of the unknown-function call; the three methods below differ from
    // it only in the type they return.
    return InvokeUnknownFunctionInt(script, count, args, types);
}
float CScriptableClassWithScript::ScriptFuncFloat(int count, const intptr_t* args, CType* const* types) {
    return InvokeUnknownFunctionFloat(script, count, args, types);
}
std::string CScriptableClassWithScript::ScriptFuncString(int count, const intptr_t* args, CType* const* types) {
    return InvokeUnknownFunctionString(script, count, args, types);
}
CLocatedNamedObject* CScriptableClassWithScript::ScriptFuncLNO(int count, const intptr_t* args, CType* const* types) {
    return InvokeUnknownFunctionObject(script, count, args, types);
}

// The four calls are registered as variadic methods, so a script may pass them any number of
// arguments of any types.
void CScriptableClassWithScript::DefineScriptInterface() {
    using C = CScriptableClassWithScript;
    CInterfaceDefinition<C> def;
    def.VarMethod("ScriptFunc", &C::ScriptFunc, "Zavola funkciu skriptu objektu, vrati int.");
    def.VarMethod("ScriptFuncFloat", &C::ScriptFuncFloat, "Zavola funkciu skriptu objektu, vrati float.");
    def.VarMethod("ScriptFuncString", &C::ScriptFuncString, "Zavola funkciu skriptu objektu, vrati string.");
    def.VarMethod("ScriptFuncLNO", &C::ScriptFuncLNO, "Zavola funkciu skriptu objektu, vrati objekt.");
    def.Method("ScriptFuncExists", &C::ScriptFuncExists, "Ci ma skript objektu funkciu tohto mena.");
    // The documentation is written once every member of the class is defined, so it covers the
    // whole table.
    def.WriteDocXml(CClassStatics<C>::documentation);
    // Links this class to CScriptableClass in the class registry, the base whose members it
    // extends.
    SetBaseClassIndex(ClassIndexOf<C>(), ClassIndexOf<CScriptableClass>());
}

void CGameClass::DefineScriptInterface() {
    CInterfaceDefinition<CGameClass> def;
    def.Property("randomValue", &CGameClass::randomValue, "Nahodna hodnota 0..1 urcena pri vytvoreni objektu.");
    def.Property("gameClassName", &CGameClass::gameClassName, "Meno hernej triedy objektu.");
    def.Property("scriptFileName", &CGameClass::scriptFileName, "Meno suboru skriptu triedy.");
    def.Method("IsGameClass", &CGameClass::IsGameClass, "Ci je objekt hernej triedy tohto mena.");
    // A second script name for the same member function that ScriptFunc binds.
    def.VarMethod("ScriptFuncInt", &CScriptableClassWithScript::ScriptFunc, "To iste ako ScriptFunc.");
    def.WriteDocXml(CClassStatics<CGameClass>::documentation);
    // The chain from here runs CGameClass, then CScriptableClassWithScript, then CScriptableClass.
    SetBaseClassIndex(ClassIndexOf<CGameClass>(), ClassIndexOf<CScriptableClassWithScript>());
}

void CLocatedNamedObject::DefineScriptInterface() {
    using L = CLocatedNamedObject;
    CInterfaceDefinition<L> def;
    // Model and appearance.
    JoiningMethod(def, "LoadModel", &L::LoadModel, "Nahra model objektu.");
    def.Method("SetModelVisibility", &L::SetModelVisibility, "Zapne alebo vypne kreslenie modelu.");
    def.Method("IsModelVisible", &L::IsModelVisible, "Ci model vidi hlavna kamera.");
    def.Method("ShowNodeByName", &L::ShowNodeByName, "Ukaze uzol modelu daneho mena.");
    def.Method("HideNodeByName", &L::HideNodeByName, "Skryje uzol modelu daneho mena.");
    def.Method("SetShadows", &L::SetShadows, "Ci model vrha tiene.");
    def.Method("SetModelColor", &L::SetModelColor, "Farba modelu.");
    def.Method("IsDestroyable", &L::IsDestroyable, "Ci sa objekt da znicit.");
    def.Property("modelName", &L::modelName, "Meno modelu.");
    def.Property("modelRotation", &L::modelRotation, "Otocenie modelu.");
    def.Property("dontUseFixedRotationForModel", &L::dontUseFixedRotationForModel,
                 "Ked nie 0, model sa neotaca pevnym otocenim.");
    // Animation.
    def.Method("SetModelAnimation", &L::SetModelAnimation, "Prehra animaciu modelu dokola.");
    def.Method("SetModelAnimationCustom", &L::SetModelAnimationCustom, "Prehra animaciu modelu.");
    def.Method("SetSocketAnimationCustom", &L::SetSocketAnimationCustom, "Prehra animaciu na sockete.");
    def.Method("GetAnimationPosition", &L::GetAnimationPosition, "Poloha v animacii 0..1, -1 ked nebezi.");
    def.Method("RemoveModelAnimation", &L::RemoveModelAnimation, "Zastavi animaciu modelu.");
    // Placement and motion.
    def.Method("SetPosition", &L::SetPosition, "Poloha x, y.");
    def.Method("SetPosition3", &L::SetPosition3, "Poloha x, y, z.");
    def.Method("SetRotation", &L::SetRotation, "Otocenie v radianoch.");
    def.Method("SetScale", &L::SetScale, "Mierka modelu.");
    def.Method("GetScreenPosition", &L::GetScreenPosition, "Poloha na obrazovke v pixeloch.");
    def.Method("GetAttackedPoint", &L::GetAttackedPoint, "Bod, na ktory sa utoci.");
    def.Method("GetAttackedPointAtHeight", &L::GetAttackedPointAtHeight, "Bod, na ktory sa utoci, vo vyske.");
    // Position and center go through CVectorPartProperty instead of Property, so assigning a
    // script vector copies its components into the object's own vector rather than replacing it.
    def.AddProperty(new CVectorPartProperty("position", [](L& o) -> CVector& { return o.position; }), "Poloha.");
    def.AddProperty(new CVectorPartProperty("center", [](L& o) -> CVector& { return o.center; }), "Stred.");
    def.Property("centerOffsetX", &L::centerOffsetX, "Posun stredu napriec.");
    def.Property("centerOffsetY", &L::centerOffsetY, "Posun stredu pozdlz smeru.");
    def.Property("rotation", &L::rotation, "Otocenie.");
    def.Property("radius", &L::radius, "Polomer.");
    def.Property("speed", &L::speed, "Rychlost.");
    def.Property("realSpeed", &L::realSpeed, "Skutocna rychlost.");
    def.Property("maximumSpeed", &L::maximumSpeed, "Najvyssia rychlost.");
    // Sockets.
    def.Method("AddEscortSocket", &L::AddEscortSocket, "Prida socket pre eskortu.");
    def.Method("AddEscortSocketOld", &L::AddEscortSocketOld, "Prida socket pre eskortu, stary sposob.");
    def.Method("AddFireSocket", &L::AddFireSocket, "Prida socket pre ohen.");
    def.Method("CheckSocket", &L::CheckSocket, "Ci model ma uzol daneho mena.");
    def.Method("GetSocket", &L::GetSocket, "Poloha socketu.");
    def.Method("GetSocketCount", &L::GetSocketCount, "Pocet socketov.");
    def.Method("RemoveAllEscortSockets", &L::RemoveAllEscortSockets, "Odstrani sockety eskorty.");
    def.Method("RemoveAllFireSockets", &L::RemoveAllFireSockets, "Odstrani sockety ohna.");
    // Fire and particles.
    JoiningMethod(def, "StartFireOnBoard", &L::StartFireOnBoard, "Zapali ohne na socketoch ohna.");
    def.Method("StopFireOnBoard", &L::StopFireOnBoard, "Ohne na palube zhasnu za sekundu.");
    JoiningMethod(def, "AttachParticlesNew", &L::AttachParticlesNew,
                  "Efekt pripojeny na socket alebo model; vrati kluc.");
    def.Method("CreateParticlesOnSocket", &L::CreateParticlesOnSocket, "Efekt na mieste socketu, nepripojeny.");
    def.Method("StopParticlesNew", &L::StopParticlesNew, "Efekt s klucom prestane vypustat castice.");
    def.Method("FadeOffParticles", &L::FadeOffParticles, "Efekt s klucom zhasne za dany cas.");
    // The cast picks the overload of DetachAllParticles that takes no arguments; without it the
    // member pointer would name more than one function.
    def.Method("DetachAllParticles", static_cast<void (L::*)()>(&L::DetachAllParticles),
               "Odpoji vsetky efekty, dohoria v leveli.");
    // Height layers.
    def.Method("GetHeightLayer", &L::GetHeightLayer, "Maska vyskovych vrstiev objektu.");
    def.Method("SetHeightLayer", &L::SetHeightLayer, "Nahradi masku vyskovych vrstiev.");
    def.Method("AddHeightLayer", &L::AddHeightLayer, "Prida bity do masky vyskovych vrstiev.");
    def.Method("CheckHeightLayer", &L::CheckHeightLayer, "1 ked ma maska spolocny bit s vrstvami objektu.");
    def.Property("heightLayer", &L::heightLayer, "Maska vyskovych vrstiev.");
    // The physics reads 0xFFFFFFFF, which is -1 as a script int, as no override and then uses each
    // shape's own layer mask; any other value replaces the masks of all the actor's shapes.
    def.Property("collisionHeightLayer", &L::collisionHeightLayer, "Vrstva pre kolizie, -1 podla tvaru.");
    // Identity, state and lifetime.
    def.Method("GetName", &L::GetName, "Meno objektu.");
    def.Method("SetName", &L::SetName, "Nastavi meno objektu.");
    // Script reference counting maps to CGameClass's ScriptAddRef and ScriptRelease.
    def.Method("AddRef", &CGameClass::ScriptAddRef, "Prida referenciu na objekt.");
    def.Method("Release", &CGameClass::ScriptRelease, "Pusti referenciu; posledna objekt zmaze.");
    def.Property("name", &L::name, "Meno objektu.");
    def.Property("lifeStatus", &L::lifeStatus, "0 zije, 1 umiera, 2 mrtvy.");
    def.Property("teamID", &L::teamID, "Cislo timu.");
    def.Property("radarColor", &L::radarColor, "Farba na radare.");
    def.Property("attackable", &L::attackable, "Ci sa na objekt da utocit.");
    def.WriteDocXml(CClassStatics<L>::documentation);
    // The base is CGameClass, whose members, and those of its own bases, scripts can use on any
    // located object.
    SetBaseClassIndex(ClassIndexOf<L>(), ClassIndexOf<CGameClass>());
}

// Both destructors are defaulted here, in this file.
CActorArray::~CActorArray() = default;
CLNOArray::~CLNOArray() = default;
// The array classes take their member tables from shared definition routines.
void CActorArray::DefineScriptInterface() { DefineActorArrayInterface(); }
void CLNOArray::DefineScriptInterface() { DefineLNOArrayInterface(); }

// CScriptableClassWithScript is provided with its definition routine named explicitly, the others
// by type and script name. The actor, volume and pickup classes come from their own provider
// calls.
void ProvideGameScriptClasses() {
    ProvideScriptClassDefinition<CScriptableClassWithScript>("CScriptableClassWithScript",
                                                             &CScriptableClassWithScript::DefineScriptInterface);
    ProvideScriptClass<CGameClass>("CGameClass");
    ProvideScriptClass<CLocatedNamedObject>("CLocatedNamedObject");
    ProvideScriptClass<CActorArray>("CActorArray");
    ProvideScriptClass<CLNOArray>("CLNOArray");
    ProvideActorScriptClasses();
    ProvideVolumeScriptClasses();
    ProvidePickupScriptClass();
    ProvideScriptClass<CNavPoint>("CNavPoint");
    ProvideScriptClass<CScriptRand>("CScriptRand");
    ProvideScriptClass<CGridIterator>("CGridIterator");
}
