// The controller base: its counted target, the route cache and its script members.

#include <algorithm>
#include <string>

#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/HeldObjectProperty.h"
#include "actors/KeepAlive.h"
#include "core/Check.h"
#include "game/Game.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "game/JoiningMembers.h"

// Every controller gets its own path cache, and "targets" first points at the controller's own
// list.
CController::CController(const std::string& scriptName)
    : CGameClass(scriptName), path(new CAIPath()), targets(&ownTargets_) {}

CController::~CController() {
    // Entries leave from the front, one by one, as scripts would remove them: an "OnDestroy" that a
    // release runs may still read the list. Taking the first entry moves none of the others.
    while (ownTargets_.Size() > 0) ownTargets_.RemoveAt(0);
    // Gives back the reference that SetTarget or the "target" property took.
    SetTarget(nullptr);
}

namespace {

// The controller script's own handler of the event, else the game script's, which takes the actor hit
// first: the owner stands in, and without one the game's handler has nobody to act on.
void ForwardControllerEvent(CController& controller, const char* event, const ossel::CArgs& ownArgs,
                            const ossel::CArgs& gameArgs) {
    ossel::CScript* script = controller.GetScript();
    // The script's own handler must exist by name. If it is missing, the game script handles the
    // event even when the controller has a script.
    if (script && script->FindFunction(event)) {
        ossel::CallScriptFunction(script, event, ownArgs, true);
        return;
    }
    if (controller.owner && gGame) ossel::CallScriptFunction(gGame->GetGameScript(), event, gameArgs, true);
}

}  // namespace

void CController::ProjectileHit(CProjectile* projectile) {
    CKeepAlive hold(this);
    // The controller's handler receives only the projectile. The game's handler receives the owner
    // first, then the projectile.
    ForwardControllerEvent(*this, "ProjectileHit", MakeProjectileArgs(projectile),
                           MakeActorProjectileArgs(owner, projectile));
}

void CController::TakeDamage(float amount) {
    CKeepAlive hold(this);
    ForwardControllerEvent(*this, "TakeDamage", MakeFloatArgs(amount), MakeActorFloatArgs(owner, amount));
}

void CController::Tick(float /*dt*/) {
    // The time step is not read. A disabled controller skips its script "Tick" entirely.
    if (enabled) ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);
}

void CController::SetTarget(CLocatedNamedObject* newTarget) {
    if (RefusedWhenDestroying(newTarget, "SetTarget")) return;
    // The new target is counted before the old one is released, so setting the same object again
    // keeps its count above zero.
    if (newTarget) newTarget->AddRef();
    CLocatedNamedObject* old = target;
    target = newTarget;
    if (old) old->Release();
}

void CController::Disable() {
    enabled = false;
    // Stopping the owner's desired speed keeps it from moving on at its last speed once nothing
    // steers it.
    if (owner) owner->speedDesired = 0.0f;
}

bool CController::GetPathWaypoint(CController* controller, D3DXVECTOR3& out, const D3DXVECTOR3& from,
                                  const D3DXVECTOR3& target) {
    // Without a controller there is no route cache, so the waypoint is the target itself and the
    // call succeeds.
    if (!controller) {
        out = target;
        return true;
    }
    const float radius = controller->owner ? controller->owner->radius : 0.0f;
    // The owner's radius (0 without an owner) and the game's path graph (null without a game) feed
    // the cached path lookup.
    return controller->path->Waypoint(gGame ? gGame->pathGraph : nullptr, radius, out, from, target);
}

namespace {

// Bounds the fixed arrays below. Escorts past the twentieth get neither a slot nor a reset.
constexpr std::int32_t kMaxEscortSlots = 20;

// The AI target an escort's controller steers by, or null (no controller, no AI controller, no target).
CAITarget* EscortAITarget(CActor* escort) {
    auto* ai = escort ? dynamic_cast<CAIController*>(escort->controller) : nullptr;
    return ai ? ai->aiTarget : nullptr;
}

// Whether the escort's AI target aims at its leader, as the assignment expects.
bool AimsAtLeader(CAITarget* target, const CLocatedNamedObject* leader) { return target->GetTarget() == leader; }

}  // namespace

// Pairs slots with escorts greedily. Each pass takes the closest remaining pair of free slot and
// unplaced escort. Example: escort1 at (0,0,0), escort2 at (10,0,0), escort A at (9,0,0), B at
// (1,0,0). The squared distances are A 81/1 and B 1/81, so B takes escort1 first and A then takes
// escort2.
void CController::AssignEscortSlots(std::int32_t numSlots, CLocatedNamedObject* leader, CActorArray* escorts) {
    // Nothing is assigned for a count below one or a missing leader or list.
    if (numSlots <= 0 || !leader || !escorts) return;
    (SOFT_CHECK_SITE(REPORT_CRITICAL, escorts->Size() <= kMaxEscortSlots && numSlots <= kMaxEscortSlots,
                     "escorts->Size()<=20 && numSlots<=20", "controller", 833)
     << escorts->Size() << " escorts for " << numSlots << " slots")
        .Verify();
    const std::int32_t escortCount = std::min(escorts->Size(), kMaxEscortSlots);
    // The slots filled can be no more than the slots asked for, the escorts given or the arrays'
    // size.
    std::int32_t wanted = std::min({numSlots, escortCount, kMaxEscortSlots});

    // Squared distances from every slot to every escort; a slot without its socket takes no part.
    float distance[kMaxEscortSlots][kMaxEscortSlots] = {};
    bool slotFree[kMaxEscortSlots] = {};
    bool placed[kMaxEscortSlots] = {};
    const std::int32_t slotCount = wanted;
    for (std::int32_t s = 0; s < slotCount; ++s) {
        // Slot numbers in socket names start at 1, so slot index s uses socket "escort(s+1)".
        const std::string socketName = "escort" + std::to_string(s + 1);
        const std::int32_t socketIndex = leader->GetSocketIndex(socketName);
        // The index must be in range and name a socket node that exists.
        const bool found = socketIndex >= 0 && static_cast<std::size_t>(socketIndex) < leader->sockets.size() &&
                           leader->sockets[static_cast<std::size_t>(socketIndex)];
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, found, "socketIndex!=-1", "controller", 848)
              << "the leader " << leader->name << " has no socket " << socketName)
                 .Ok()) {
            // A slot whose socket is missing stays not free and is no longer counted toward the
            // slots to fill.
            --wanted;
            continue;
        }
        slotFree[s] = true;
        const D3DXMATRIX& world = leader->sockets[static_cast<std::size_t>(socketIndex)]->world;
        for (std::int32_t e = 0; e < escortCount; ++e) {
            const CActor* escort = escorts->GetItem(e);
            if (!escort) continue;
            // _41, _42 and _43 hold the translation of a D3DX world matrix, that is, the socket's
            // world position.
            const float dx = escort->position.x - world._41;
            const float dy = escort->position.y - world._42;
            const float dz = escort->position.z - world._43;
            // Squared distances order the pairs just as true distances would, without a square
            // root.
            distance[s][e] = dx * dx + dy * dy + dz * dz;
        }
    }

    std::int32_t used = 0;
    // Each pass places one escort, until every countable slot is filled.
    while (used < wanted) {
        std::int32_t bestSlot = -1;
        std::int32_t bestEscort = -1;
        std::int32_t freeSeen = 0;
        for (std::int32_t s = 0; s < slotCount; ++s) {
            if (!slotFree[s]) continue;
            ++freeSeen;
            for (std::int32_t e = 0; e < escortCount; ++e) {
                if (placed[e] || !escorts->GetItem(e)) continue;
                // The comparison is strict, so on a tie the pair found first in slot-then-escort
                // order wins.
                if (bestSlot == -1 || distance[s][e] < distance[bestSlot][bestEscort]) {
                    bestSlot = s;
                    bestEscort = e;
                }
            }
        }
        // Stops once no unplaced escort is left to take the remaining slots.
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, bestEscort != -1, "minEscort!=-1", "controller", 887)
              << "no escort left for " << wanted - used << " slot(s)")
                 .Ok())
            break;
        (SOFT_CHECK_SITE(REPORT_CRITICAL, freeSeen == wanted - used, "checkCounter == usedSlots-numFound", "controller",
                         888)
         << freeSeen << " free slots for " << wanted - used << " to fill")
            .Verify();
        CAITarget* target = EscortAITarget(escorts->GetItem(bestEscort));
        if (!target) {
            // It gives up its slot to nobody.
            --wanted;
            continue;
        }
        (SOFT_CHECK_SITE(REPORT_CRITICAL, AimsAtLeader(target, leader), "targetActor==actor", "controller", 896)
         << "an escort's AI target is not its leader")
            .Verify();
        // The escort steers by the slot's socket name. Its index and model-change count are set to
        // -1 instead of being looked up here.
        target->socketName = "escort" + std::to_string(bestSlot + 1);
        target->useSocket = true;
        target->socketIndex = -1;
        target->socketModelChange = -1;
        placed[bestEscort] = true;
        slotFree[bestSlot] = false;
        ++used;
    }

    // Escorts left without a slot stop using a socket, so they steer by their AI target without
    // one.
    for (std::int32_t e = 0; e < escortCount; ++e) {
        if (placed[e]) continue;
        if (CAITarget* target = EscortAITarget(escorts->GetItem(e))) {
            (SOFT_CHECK_SITE(REPORT_CRITICAL, AimsAtLeader(target, leader), "targetActor==actor", "controller", 919)
             << "an escort's AI target is not its leader")
                .Verify();
            target->useSocket = false;
        }
    }
}

void CController::ReorganizeEscorts(CActorArray* escorts, std::int32_t numSlots) {
    // The owner is the leader. Without an owner, nothing is reassigned.
    if (owner) AssignEscortSlots(numSlots, owner, escorts);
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
        // Writes go through SetTarget, so a script write counts the new target and gives back the
        // old one.
        Owner(object)->SetTarget(ossel::detail::ArgConv<CLocatedNamedObject*>::From(value, GetName(), 0));
    }

private:
    static CController* Owner(ossel::CObjectInterface* object) {
        auto* controller = dynamic_cast<CController*>(object);
        // Used on an object that is not a controller, the property throws a script runtime error
        // instead of casting wrongly.
        if (!controller) throw ossel::CScriptRuntimeError("property of CController used on another object", "");
        return controller;
    }
};

}  // namespace

void CController::DefineScriptInterface() {
    using namespace ossel;
    using C = CController;
    CInterfaceDefinition<C> def;
    def.Method("ReorganizeEscorts", &C::ReorganizeEscorts, "pourcuje aktorom na ktory slot sa maju nasmerovat");
    def.Method("Enable", &C::Enable, "");
    def.Method("Disable", &C::Disable, "");
    def.Property("enabled", &C::enabled, "ak je false, tak sa tick nevola");
    def.AddProperty(RefusingGone(new CActorLinkProperty<C>("owner", &C::owner)), "owner");
    def.Property("seeRange", &C::seeRange, "ako daleko dovidi");
    def.Property("lostRange", &C::lostRange, "v tejto vzdialenosti uz ciel strati");
    def.Property("attackRange", &C::attackRange, "z akej vzdialenosti uz striela");
    def.Property("targetRange", &C::targetRange, "do akej vzdialenosti sa snazi dostat");
    def.Property("sleepTime", &C::sleepTime, "kolko ostava do prehodnotenia targetu");
    JoiningMethod(def, "SetTarget", &C::SetTarget, "nastavi target");
    def.AddProperty(RefusingGone(new CControllerTargetProperty()), "aktualny main target");
    def.AddProperty(new CObjectLinkProperty<C>("lastReachedTarget", &C::lastReachedTarget),
                    "ktory target sa posledne dosiahol. neadrefujem, tj. moze sa to len porovnavat kedze moze byt "
                    "uz zmazany!!");
    // Scripts reach the list that targets points at, which is by default the controller's own
    // list.
    def.AddProperty(new CHeldObjectProperty<C, CLNOArray>("targets", &C::targets, "the controller's own list"),
                    "zoznam main targetov");
    def.Property("targetsChoosing", &C::targetsChoosing, "0-random roaming, 1-circle, 2-line");
    def.Property("targetOffsetAngle", &C::targetOffsetAngle, "");
    def.WriteDocXml(CClassStatics<C>::documentation);
    // Registers CGameClass as the base class of the controller's script class.
    SetBaseClassIndex(ClassIndexOf<C>(), ClassIndexOf<CGameClass>());
}
