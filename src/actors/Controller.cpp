// The controller base: its counted target, the route cache and its script members.

#include "actors/GameObjects.h"
#include "game/Game.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"

CController::CController(const std::string& scriptName)
    : CGameClass(scriptName), path(new CAIPath()), targets(&ownTargets_) {}

CController::~CController() {
    // Entries leave from the front, one by one, as scripts would remove them: an "OnDestroy" that a
    // release runs may still read the list.
    while (ownTargets_.Size() > 0) ownTargets_.RemoveAt(0);
    SetTarget(nullptr);
}

void CController::Tick(float /*dt*/) {
    if (enabled) ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);
}

void CController::SetTarget(CLocatedNamedObject* newTarget) {
    if (newTarget) newTarget->AddRef();
    CLocatedNamedObject* old = target;
    target = newTarget;
    if (old) old->Release();
}

void CController::Disable() {
    enabled = false;
    if (owner) owner->speedDesired = 0.0f;
}

bool CController::GetPathWaypoint(CController* controller, D3DXVECTOR3& out, const D3DXVECTOR3& from,
                                  const D3DXVECTOR3& target) {
    if (!controller) {
        out = target;
        return true;
    }
    const float radius = controller->owner ? controller->owner->radius : 0.0f;
    return controller->path->Waypoint(gGame ? gGame->pathGraph : nullptr, radius, out, from, target);
}

namespace {

// The main target as scripts write it: counted like SetTarget, so the destructor's release stays balanced.
class CControllerTargetProperty : public ossel::interface_property {
public:
    CControllerTargetProperty() : interface_property("target", ossel::CClassStatics<CLocatedNamedObject>::type) {}

    intptr_t Get(ossel::CVirtualMachine* vm, ossel::CObjectInterface* object) const override {
        return ossel::detail::ResultConv<CLocatedNamedObject*>::To(vm, Owner(object)->target);
    }
    void Set(ossel::CObjectInterface* object, intptr_t value) const override {
        Owner(object)->SetTarget(ossel::detail::ArgConv<CLocatedNamedObject*>::From(value, GetName(), 0));
    }

private:
    static CController* Owner(ossel::CObjectInterface* object) {
        auto* controller = dynamic_cast<CController*>(object);
        if (!controller) throw ossel::CScriptRuntimeError("property of CController used on another object", "");
        return controller;
    }
};

}  // namespace

void CController::DefineScriptInterface() {
    using namespace ossel;
    using C = CController;
    CInterfaceDefinition<C> def;
    def.Method("Enable", &C::Enable, "");
    def.Method("Disable", &C::Disable, "");
    def.Property("enabled", &C::enabled, "ak je false, tak sa tick nevola");
    def.Property("owner", &C::owner, "owner");
    def.Property("seeRange", &C::seeRange, "ako daleko dovidi");
    def.Property("lostRange", &C::lostRange, "v tejto vzdialenosti uz ciel strati");
    def.Property("attackRange", &C::attackRange, "z akej vzdialenosti uz striela");
    def.Property("targetRange", &C::targetRange, "do akej vzdialenosti sa snazi dostat");
    def.Property("sleepTime", &C::sleepTime, "kolko ostava do prehodnotenia targetu");
    def.Method("SetTarget", &C::SetTarget, "nastavi target");
    def.AddProperty(new CControllerTargetProperty(), "aktualny main target");
    def.AddProperty(new CObjectLinkProperty<C>("lastReachedTarget", &C::lastReachedTarget),
                    "ktory target sa posledne dosiahol. neadrefujem, tj. moze sa to len porovnavat kedze moze byt "
                    "uz zmazany!!");
    def.Property("targets", &C::targets, "zoznam main targetov");
    def.Property("targetsChoosing", &C::targetsChoosing, "0-random roaming, 1-circle, 2-line");
    def.Property("targetOffsetAngle", &C::targetOffsetAngle, "");
    def.WriteDocXml(CClassStatics<C>::documentation);
    SetBaseClassIndex(ClassIndexOf<C>(), ClassIndexOf<CGameClass>());
}
