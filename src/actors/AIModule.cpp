// The AI module base: a copy of its class script, whose "getaction" and "go" answer for it.

#include <string>

#include "actors/AIController.h"
#include "actors/AIShared.h"
#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/Timer.h"
#include "game/Game.h"
#include "game/ScriptCalls.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"

CAIModule::CAIModule(const std::string& scriptName) {
    if (!scriptName.empty() && gGame) {
        if (ossel::CScript* compiled = gGame->GetScript(scriptName)) {
            script = compiled->Clone();
            // A copy falls back to the game script as the compiled script does.
            script->baseFallback = compiled->baseFallback;
            ownsScript = true;
            scriptFileName = scriptName;
            getActionFunction_ = script->FindFunctionNoCase("getaction");
            goFunction_ = script->FindFunctionNoCase("go");
        }
    }
}

CAIModule::~CAIModule() {
    if (ownsScript && script) {
        // A destructor cannot hand a script error on: in the game's teardown it is noted as a shutdown
        // error, during play it is deferred to the end of the tick.
        RunDeferringErrors([this] { CallTeardownScript(script, "OnDestroy", true); });
        ossel::DeleteScript(script);
    }
    script = nullptr;
}

CAIModule* CAIModule::FinishFromPrototype(CAIModule* module) {
    if (module->script && module->script->FindGlobal("this")) module->script->SetGlobalObject("this", module);
    struct CCreating {
        CAIModule* module;
        ~CCreating() { module->creating_ = false; }
    } creating{module};
    module->creating_ = true;
    ossel::CallScriptFunction(module->script, "Init", ossel::NoArgs, true);
    return module;
}

CAIModule* CAIModule::CreateFromPrototype(const std::string& scriptName) {
    return FinishFromPrototype(new CAIModule(scriptName.empty() ? scriptFileName : scriptName));
}

CAIModule::CRunning::CRunning(CAIModule* module) : module_(module), controller_(module->owner) {
    ++module_->running_;
    // A module lives as long as its controller: the call holds the controller.
    if (controller_ && controller_->GetRefCount() > 0)
        controller_->AddRef();
    else
        controller_ = nullptr;
}

CAIModule::CRunning::~CRunning() {
    --module_->running_;
    // A module that no slot holds and that a script deleted during the call goes now, before the
    // controller's hold does (which cannot reach a module it does not hold).
    if (module_->running_ == 0 && module_->deleteWhenDone_) {
        module_->deleteWhenDone_ = false;
        if (!module_->owner) delete module_;
    }
    if (controller_) controller_->Release();
}

std::int32_t CAIModule::CallByHandle(const ossel::CScriptFunction* function, CAITarget* target) {
    CRunning running(this);
    // The performance counter, so that a fixed-step run reads no real clock here either.
    CTimer callTimer;
    std::int32_t result = ACTION_NONE;
    if (!script || !function) return result;
    ai::CTargetHold keepTarget(target);
    ossel::RInvoke(function, script, ossel::GetVirtualMachine(), &result,
                   ossel::CArgsImpl1<CAITarget*>(ossel::GetVirtualMachine(), target));
    ossel::ScriptCallStats& stats = ossel::GetScriptCallStats();
    ++stats.count;
    stats.seconds += callTimer.GetTime();
    return result;
}

std::int32_t CAIModule::GetAction(CAITarget* target) { return CallByHandle(getActionFunction_, target); }

std::int32_t CAIModule::Go(CAITarget* target) { return CallByHandle(goFunction_, target); }

void CAIModule::ReorganizeEscorts(CActorArray* escorts, std::int32_t numSlots) {
    if (owner) owner->ReorganizeEscorts(escorts, numSlots);
}

void CAIModule::DeleteByScript() {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, !owner, "owner==NULL", "ai")
          << "an AI module that a controller holds cannot be deleted by a script")
             .Ok())
        return;
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, !creating_, "!creating", "ai")
          << "an AI module cannot be deleted by its own Init")
             .Ok())
        return;
    if (running_ > 0) {
        deleteWhenDone_ = true;
        return;
    }
    delete this;
}

CActor* CAIModule::Ship() const { return owner ? owner->owner.Get() : nullptr; }
