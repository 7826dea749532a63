// The script interfaces of the AI controllers and modules.

#include "actors/AIController.h"
#include "actors/ActorScriptClasses.h"
#include "actors/HeldObjectProperty.h"
#include "core/Check.h"
#include "ossel/Exceptions.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/SetterProperty.h"
#include "game/JoiningMembers.h"

using namespace ossel;

namespace {

// The cast checks the class at run time, so a property used on an object of the wrong class raises
// a script runtime error instead of reading through a bad pointer.
template <class C>
C* Holder(CObjectInterface* object) {
    auto* holder = dynamic_cast<C*>(object);
    if (!holder) throw CScriptRuntimeError("property used on an object of another class", "");
    return holder;
}

// The target lists are the controller's own: its tick reads them and its end clears them.
constexpr const char* kOwnList = "the controller's own list, filled with AddMainTarget and AddIdleTarget";

// A module's owner: only the controller whose slot holds the module, or null. Any other controller could
// be gone while the module still names it.
class CModuleOwnerProperty : public interface_property {
public:
    // The property is typed as a controller, so scripts read and write it as a CAIController.
    CModuleOwnerProperty() : interface_property("owner", CClassStatics<CAIController>::type) {}

    // Reads the stored owner as it is, null included.
    intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const override {
        return detail::ResultConv<CAIController*>::To(vm, Holder<CAIModule>(object)->owner);
    }
    // A script may clear the owner or name the controller that already holds the module in a slot.
    void Set(CObjectInterface* object, intptr_t value) const override {
        CAIModule* module = Holder<CAIModule>(object);
        CAIController* given = detail::ArgConv<CAIController*>::From(value, GetName(), 0);
        // Any other controller is reported as a trivial soft check, and the owner is then left
        // unchanged.
        if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, !given || given->HoldsModule(module), "owner->HoldsModule(this)", "ai")
              << "an AI module's owner is the controller that holds it")
                 .Ok())
            return;
        module->owner = given;
    }
};

}  // namespace

// Registers the controller's properties and methods for scripts under their script names, then
// records CController as the base class.
void CAIController::DefineScriptInterface() {
    using C = CAIController;
    CInterfaceDefinition<C> def;
    // Writes to sideTarget go through SetSideTarget instead of storing the pointer directly.
    def.AddProperty(
        RefusingGone(new CSetterProperty<C, CLocatedNamedObject>("sideTarget", &C::sideTarget, &C::SetSideTarget)),
        "nahodna obet.., vyssia priorita ako target?");
    // mainTargets and idleTargets are published with the kOwnList text; scripts add entries
    // through AddMainTarget and AddIdleTarget, registered below.
    def.AddProperty(new CHeldObjectProperty<C, CTargetArray>("mainTargets", &C::mainTargets, kOwnList), "");
    def.Property("targetType", &C::targetType, "AI_ATTACK, AI_GOTO...");
    def.AddProperty(new CHeldObjectProperty<C, CTargetArray>("idleTargets", &C::idleTargets, kOwnList), "");
    JoiningMethod(def, "AddIdleTarget", &C::AddIdleTarget, "");
    JoiningMethod(def, "AddMainTarget", &C::AddMainTarget, "");
    JoiningMethod(def, "AddMainTargetWithSocket", &C::AddMainTargetWithSocket, "");
    def.Method("RemoveMainTarget", &C::RemoveMainTarget, "");
    JoiningMethod(def, "SetSideTarget", &C::SetSideTarget, "nastavi side target");
    def.AddProperty(RefusingGone(new CActorLinkProperty<C>("commander", &C::commander)), "Vrati commandera squadiek");
    JoiningMethod(def, "SetAISideTarget", &C::SetAISideTarget, "");
    def.Method("SetAITarget", &C::SetAITarget, "");
    def.Method("SetAIAttack", &C::SetAIAttack, "");
    def.Method("SetAIDefend", &C::SetAIDefend, "");
    def.Method("SetAIGoto", &C::SetAIGoto, "");
    def.Method("SetAIFollow", &C::SetAIFollow, "");
    def.Method("SetAILeader", &C::SetAILeader, "");
    def.Method("GetAIAttack", &C::GetAIAttack, "");
    def.Method("GetAIDefend", &C::GetAIDefend, "");
    def.Method("GetAIGoto", &C::GetAIGoto, "");
    def.Method("GetAIFollow", &C::GetAIFollow, "");
    def.Method("GetAILeader", &C::GetAILeader, "");
    def.Method("GetLeader", &C::GetLeader, "vrati leadera ak je aktualny target follow");
    def.Property("sideTargetBehaviour", &C::sideTargetBehaviour, "0-ignore, 1-fire only, 2-chase");
    def.Property("limitSTB", &C::limitSTB, "limit pre stb, nemoze sa nastvait vyssie ako je limit");
    // Writes to aiTarget go through WriteAITarget; aiSideTarget has no setter here and is aimed
    // with SetAISideTarget instead.
    def.AddProperty(new CSetterProperty<C, CAITarget>("aiTarget", &C::aiTarget, &C::WriteAITarget), "");
    def.AddProperty(new CHeldObjectProperty<C, CAITarget>("aiSideTarget", &C::aiSideTarget,
                                                          "the controller's own record, aimed with SetAISideTarget"),
                    "");
    def.Property("sideTargetAssignTime", &C::sideTargetAssignTime, "");
    // The description strings given to each member above are written into the class's
    // documentation.
    def.WriteDocXml(CClassStatics<C>::documentation);
    SetBaseClassIndex(ClassIndexOf<C>(), ClassIndexOf<CController>());
}

// Only the fixed controller's own additions are registered; everything else it shows scripts comes
// from CAIController, named as its base below.
void CAIControllerFixed::DefineScriptInterface() {
    using C = CAIControllerFixed;
    CInterfaceDefinition<C> def;
    JoiningMethod(def, "SetAISideTargetFixed", &C::SetAISideTargetFixed, "");
    def.Method("ProjectileHitFixed", &C::ProjectileHitFixed, "");
    def.Property("sideSeeRange", &C::sideSeeRange, "");
    def.Property("sideLostRange", &C::sideLostRange, "");
    def.Property("rangeInited", &C::rangeInited, "");
    def.Property("limitNasratosti", &C::limitNasratosti, "");
    def.WriteDocXml(CClassStatics<C>::documentation);
    SetBaseClassIndex(ClassIndexOf<C>(), ClassIndexOf<CAIController>());
}

// GetAction and Go reach the module's script through CallByHandle, and owner uses the checked
// property defined above.
void CAIModule::DefineScriptInterface() {
    using M = CAIModule;
    CInterfaceDefinition<M> def;
    def.Method("GetAction", &M::GetAction, "");
    def.Method("Go", &M::Go, "");
    def.AddProperty(new CModuleOwnerProperty(), "");
    // Passes through to the owning controller and does nothing when the module has no owner.
    def.Method("ReorganizeEscorts", &M::ReorganizeEscorts, "pourcuje aktorom na ktory slot sa maju nasmerovat");
    def.WriteDocXml(CClassStatics<M>::documentation);
    SetBaseClassIndex(ClassIndexOf<M>(), ClassIndexOf<CScriptableClassWithScript>());
}

// Each fixed module publishes only its own tuning fields and names CAIModule as its base.
void CAIModuleFollowFixed::DefineScriptInterface() {
    using M = CAIModuleFollowFixed;
    CInterfaceDefinition<M> def;
    def.Property("closeActorDistance", &M::closeActorDistance, "");
    def.WriteDocXml(CClassStatics<M>::documentation);
    SetBaseClassIndex(ClassIndexOf<M>(), ClassIndexOf<CAIModule>());
}

void CAIModuleAttackFixed::DefineScriptInterface() {
    using M = CAIModuleAttackFixed;
    CInterfaceDefinition<M> def;
    def.Property("targetRange", &M::targetRange, "");
    def.Property("attackRange", &M::attackRange, "");
    def.Property("closeEnoughDistance", &M::closeEnoughDistance, "");
    def.Property("torpedoAttackRangeMin", &M::torpedoAttackRangeMin, "");
    def.Property("torpedoAttackRangeMax", &M::torpedoAttackRangeMax, "");
    def.WriteDocXml(CClassStatics<M>::documentation);
    SetBaseClassIndex(ClassIndexOf<M>(), ClassIndexOf<CAIModule>());
}

void CAIModuleGotoFixed::DefineScriptInterface() {
    using M = CAIModuleGotoFixed;
    CInterfaceDefinition<M> def;
    def.Property("closeEnoughDistance", &M::closeEnoughDistance, "");
    // arenaCenter is published as an object link, not as a plain property.
    def.AddProperty(new CObjectLinkProperty<M>("arenaCenter", &M::arenaCenter), "");
    def.WriteDocXml(CClassStatics<M>::documentation);
    SetBaseClassIndex(ClassIndexOf<M>(), ClassIndexOf<CAIModule>());
}

// Every class is provided under the same name as its C++ class, with each base listed before the
// classes derived from it.
void ProvideAIScriptClasses() {
    ProvideScriptClass<CAIController>("CAIController");
    ProvideScriptClass<CAIControllerFixed>("CAIControllerFixed");
    ProvideScriptClass<CAIModule>("CAIModule");
    ProvideScriptClass<CAIModuleFollowFixed>("CAIModuleFollowFixed");
    ProvideScriptClass<CAIModuleAttackFixed>("CAIModuleAttackFixed");
    ProvideScriptClass<CAIModuleGotoFixed>("CAIModuleGotoFixed");
}
