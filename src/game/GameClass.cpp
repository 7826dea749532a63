#include "game/GameClass.h"

#include <exception>

#include "core/Check.h"
#include "core/Random.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "game/ScriptCalls.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"

CGameClass::CGameClass(const std::string& scriptName) {
    SOFT_CHECK_SITE(REPORT_TRIVIAL, gRenderThreadID == 0 || gRenderThreadID != GetCurrentThreadId(),
                    "gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()", "game", 672)
        .Verify();
    randomValue = gRandom.NextUnitFloat();
    if (!scriptName.empty() && gGame) {
        ossel::CScript* compiled = nullptr;
        try {
            compiled = gGame->GetScript(scriptName);
        } catch (const std::exception& error) {
            // A class script that cannot be read or compiled again (its package closed after start-up and
            // ForgetScript dropped it, or its file changed) leaves the object without a script; the caller
            // of the factory, often a script itself, must not be thrown out of.
            (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "script", "game")
             << "Can not compile script " << scriptName << " for a new object: " << error.what())
                .Verify();
        }
        if (compiled) {
            script = compiled->Clone();
            // A copy falls back to the game script as the compiled script does.
            script->baseFallback = compiled->baseFallback;
            script->owner = this;
            ownsScript = true;
            scriptFileName = scriptName;
        }
    }
}

CGameClass::~CGameClass() {
    SOFT_CHECK_SITE(REPORT_TRIVIAL, gRenderThreadID == 0 || gRenderThreadID != GetCurrentThreadId(),
                    "gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()", "game", 694)
        .Verify();
    if (ownsScript && script) ossel::DeleteScript(script);
    script = nullptr;
}

CGameClass* CGameClass::CreateFromPrototype(const std::string&) { return nullptr; }

bool CGameClass::CallInit() { return ossel::CallScriptFunction(script, "Init", ossel::NoArgs, true); }

ossel::CScript* CGameClass::GetControllerScript() { return nullptr; }

void CGameClass::AddRef() { ++refCount; }

void CGameClass::Release() {
    if (refCount != 1) {
        --refCount;
        return;
    }
    refCount = 0;
    if (!destroying_) {
        destroying_ = true;
        // The object goes also when its "OnDestroy" fails: its holders have let it go already. A release comes
        // from destructors and from passes over whole lists, which must finish, so the error is deferred to the
        // end of the tick or the frame; in the game's teardown it is noted and the teardown goes on. The release
        // holds the object across the run as a run of its own script would, so that a reference "OnDestroy"
        // takes and drops frees nothing under it.
        ++runHolds_;
        RunDeferringErrors([this] { CallTeardownScript(script, "OnDestroy", true); });
        --runHolds_;
        if (refCount > 0) {
            // "OnDestroy" handed the object to a holder that the refusals of the dying do not cover. Freed now,
            // it would leave that holder naming freed memory: it goes when that holder lets it go, still dying.
            (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "refCount==0", "game")
             << "Release: " << name << " (class " << gameClassName << ") was taken during its \"OnDestroy\"; it "
             << "goes with its last holder")
                .Verify();
            return;
        }
    }
    Free();
}

void CGameClass::Free() {
    // A holder still has it (one that took it during "OnDestroy"): that holder's last release frees it. A
    // reference taken and dropped while the destructors run frees nothing a second time.
    if (refCount > 0 || freeing_) return;
    // The machine is in the object's script and returns into it, or a native call that ran an event goes on
    // with the object: the object is ended ("OnDestroy" ran at the release) and the free waits for that run.
    if (runHolds_ > 0) {
        freeAfterRuns_ = true;
        return;
    }
    freeing_ = true;
    delete this;
}

void CGameClass::EndOfRun() noexcept {
    if (--runHolds_ > 0 || !freeAfterRuns_) return;
    freeAfterRuns_ = false;
    Free();
}

void CGameClass::ScriptAddRef() {
    ++scriptRefs_;
    AddRef();
}

void CGameClass::ScriptRelease() {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, scriptRefs_ > 0, "scriptRefs>0", "game")
          << "Release: the script gives back a reference it did not take (object " << name << ", class "
          << gameClassName << ")")
             .Ok())
        return;
    --scriptRefs_;
    Release();
    // The script that let the object go learns of its failed "OnDestroy" here.
    RethrowDeferredError();
}

void CGameClass::DeleteByScript() {
    if (RefusedWhenGone("DeleteObject")) return;
    if (refCount == 0) {
        // Held by nothing: ended as its last holder would end it, with its "OnDestroy".
        AddRef();
        Release();
        RethrowDeferredError();
        return;
    }
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "refCount==0", "app")
     << "DeleteObject: object " << name << " (class " << gameClassName << ") is still held (" << refCount
     << " references); it goes when its holders let it go")
        .Verify();
}

bool CGameClass::RefusedWhenDestroying(const char* member) const {
    if (!destroying_) return false;
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "!destroying", "game")
     << member << ": " << name << " (class " << gameClassName << ") is being destroyed")
        .Verify();
    return true;
}

bool CGameClass::RefusedWhenGone(const char* member) const {
    if (RefusedWhenDestroying(member)) return true;
    if (leftGame_) {
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "!leftGame", "game")
         << member << ": " << name << " (class " << gameClassName << ") has left the game")
            .Verify();
        return true;
    }
    return false;
}

bool CGameClass::IsGameClass(const std::string& className) const { return EqualsNoCase(gameClassName, className); }

void CGameClass::FinishCreation() {
    if (script && script->FindGlobal("this")) script->SetGlobalObject("this", this);
    const CCreationHold hold(*this);
    CallInit();
}
