#include "gui/GuiMenu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "gui/GuiArgs.h"
#include "gui/GuiHost.h"
#include "gui/GuiValueControls.h"
#include "ossel/CallByName.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"

std::int32_t CGuiMenu::nextMenuID = 0;
std::int32_t CGuiMenu::nextCreationIndex = 0;

void TMenuScriptDeleter::operator()(ossel::CScript* script) const { ossel::DeleteScript(script); }

void TGuiMenuDestroyer::operator()(CGuiMenu* menu) const { CGuiMenu::Destroy(menu); }

namespace {

// The debug lines print the address as the 32-bit number they were written for.
unsigned AddressText(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

ossel::CVirtualMachine* Machine() { return ossel::GetVirtualMachine(); }

// The function of that exact name in the script, else in its first base when the script falls back to it.
const ossel::CScriptFunction* FindEventFunction(ossel::CScript* script, const char* name, ossel::CScript*& owner) {
    owner = script;
    if (!script) return nullptr;
    ++ossel::GetScriptCallStats().asked;
    if (const ossel::CScriptFunction* f = script->FindFunction(name)) return f;
    if (!script->baseFallback || script->code->bases.empty()) return nullptr;
    owner = script->code->bases.front();
    return owner->FindFunction(name);
}

// Runs a function without arguments and stores its result when it is declared `type`; false when the script
// or the function is missing.
bool CallWithResult(ossel::CScript* script, const char* name, ossel::CType* type, ossel::Slot& result) {
    ossel::CVirtualMachine* vm = Machine();
    ossel::CScript* owner = nullptr;
    const ossel::CScriptFunction* function = FindEventFunction(script, name, owner);
    if (!function || !vm) return false;
    // The call may end the script and its code: the function record is not read after it.
    const bool typed = function->returnType == type;
    ossel::InvokeFunction(owner, vm, function, ossel::NoArgs);
    if (typed) result = vm->ReturnValue();
    return true;
}

bool IsValueControl(const CGuiObject* element) {
    return dynamic_cast<const CGuiSelector*>(element) || dynamic_cast<const CGuiSlider*>(element);
}

struct TCentre {
    std::int32_t x, y;
};

TCentre CentreOf(CGuiObject* e) {
    return {e->GetPosXInPixels() + e->GetSizeXInPixels() / 2, e->GetPosYInPixels() + e->GetSizeYInPixels() / 2};
}

// Leaves further than this never win the nearest-leaf search.
constexpr float kFarthestNearLeaf = 10000.0f;
// Half the width of the band in which MoveFocus looks.
constexpr std::int32_t kFocusBand = 20;

bool InDirection(std::int32_t direction, TCentre c, TCentre l) {
    switch (direction) {
        case CGuiMenu::kUp:
            return l.y < c.y && std::abs(c.x - l.x) < kFocusBand;
        case CGuiMenu::kDown:
            return l.y > c.y && std::abs(c.x - l.x) < kFocusBand;
        case CGuiMenu::kRight:
            return l.x > c.x && std::abs(c.y - l.y) < kFocusBand;
        case CGuiMenu::kLeft:
            return l.x < c.x && std::abs(c.y - l.y) < kFocusBand;
        default:
            return false;
    }
}

// The wrap-around pass looks on the other side: up takes leaves below, right leaves to the left.
std::int32_t Opposite(std::int32_t direction) { return (direction + 2) % 4; }

float Distance(TCentre a, TCentre b) {
    const std::int64_t dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

constexpr std::array<const char*, 4> kDirectionEvents{"OnUp", "OnRight", "OnDown", "OnLeft"};

// A native call's hold on the menu it works on: its events may destroy the menu, and the call goes on with it.
class CMenuCall {
public:
    explicit CMenuCall(CGuiMenu& menu) : menu_(menu) { menu_.StartOfRun(); }
    ~CMenuCall() { menu_.EndOfRun(); }
    CMenuCall(const CMenuCall&) = delete;
    CMenuCall& operator=(const CMenuCall&) = delete;

private:
    CGuiMenu& menu_;
};

}  // namespace

// ---- life ---------------------------------------------------------------------------------------------------

CGuiMenu::CGuiMenu(std::string scriptFileName)
    : menuID(nextMenuID++), scriptName(std::move(scriptFileName)), creationIndex(nextCreationIndex++) {
    menu = this;
    LogPrintf("new menu %s at 0x%x\n", scriptName.c_str(), AddressText(this));
    if (scriptName.empty()) return;
    IGuiHost* host = GuiHost();
    if (!host) return;
    ossel::CScript* obtained = nullptr;
    if (host->IsLowResolution()) {
        // Only the file table is asked: a name can never reach a file outside the data folders.
        const std::string lowResolution = "480p_" + scriptName;
        if (ei.dirLoader && ei.dirLoader->FindFile(lowResolution).Valid())
            obtained = host->GetMenuScript(lowResolution);
    }
    if (!obtained) obtained = host->GetMenuScript(scriptName);
    if (!obtained) return;
    script.reset(obtained->Clone());
    script->owner = this;
}

CGuiMenu::~CGuiMenu() {
    // Ended already when a call was running on it at the Destroy (its OnDestroy ran there).
    EndScript();
    script.reset();
    // Submenus outlive their maker; neither keeps a pointer to the other once it is gone. A deleted
    // submenu has left `submenus` but names this menu until its own frame end: it waits in deletedSubmenus_.
    for (CGuiMenu* submenu : submenus) submenu->ForgetMaker();
    for (CGuiMenu* submenu : deletedSubmenus_) submenu->ForgetMaker();
    submenus.clear();
    deletedSubmenus_.clear();
    if (maker_) {
        std::erase(maker_->submenus, this);
        std::erase(maker_->deletedSubmenus_, this);
    }
    maker_ = nullptr;
    uberMenu = nullptr;
    if (IGuiHost* host = GuiHost(); host && host->GetModalMenu() == this) host->SetModalMenu(nullptr);
    focusedObject = nullptr;
    DestroyChildren();
}

void CGuiMenu::DeleteByScript() {
    if (!(SOFT_CHECK(REPORT_TRIVIAL, !Destroying()) << "DeleteObject: menu " << scriptName << " is being destroyed")
             .Ok())
        return;
    Destroy(this);
}

void CGuiMenu::Destroy(CGuiMenu* menu) {
    if (!menu) return;
    if (menu->calls_ > 0) {
        // Ended at the call, as a menu no call runs on: its OnDestroy runs now, and from here on every list
        // refuses it and its events are over. Only the free waits for the call, which goes on with it.
        menu->destroyAfterCalls_ = true;
        menu->deleted = true;
        menu->EndScript();
        return;
    }
    delete menu;
}

void CGuiMenu::EndScript() {
    if (destroying_) return;
    destroying_ = true;
    // Called by the destructor, which cannot hand a script error on, and by a Destroy from a list or a pass:
    // the error is deferred to the end of the frame (or noted by the shutdown), so the run still ends as a
    // script error ends it. A script's DeleteObject learns of it as the delete returns.
    if (script) RunDeferringErrors([this] { RunEvent("OnDestroy", ossel::NoArgs); });
}

void CGuiMenu::EndOfRun() noexcept {
    if (--calls_ > 0 || !destroyAfterCalls_) return;
    destroyAfterCalls_ = false;
    delete this;
}

void CGuiMenu::Init() {
    const CMenuCall call(*this);
    if (script && script->FindGlobal("this")) script->SetGlobalObject("this", this);
    if (uberMenu) controllerLastPressedOK = uberMenu->controllerLastPressedOK;
    CallEvent("Init");
    // Destroyed by its own Init: it joins no list, and goes as this call returns. One its Init only deleted
    // joins the list and gets PostInit and OnItemFocus; the list destroys it at the frame's end.
    if (Destroying()) return;
    InitFocusableLeaves();
    IGuiHost* host = GuiHost();
    if (host && host->IsPaused() && Machine()) launchScript = Machine()->CurrentScript();
    if (host) host->AddMenu(this);
    CallEvent("PostInit");
    CallEvent("OnItemFocus", CGuiElementArgs(Machine(), focusedObject));
}

void CGuiMenu::Delete() {
    if (deleted) return;
    const CMenuCall call(*this);
    LogPrintf("Deleting menu: %s at 0x%x\n", scriptName.c_str(), AddressText(this));
    CallEvent("OnDelete");
    deleted = true;
    if (maker_ && std::erase(maker_->submenus, this) != 0) maker_->deletedSubmenus_.push_back(this);
}

CGuiMenu* CGuiMenu::CreateSubmenu(const std::string& name) {
    auto* submenu = new CGuiMenu(name);
    submenu->uberMenu = this;
    submenu->maker_ = this;
    submenu->checkPlayerInputFrom = checkPlayerInputFrom;
    submenus.push_back(submenu);
    return submenu;
}

void CGuiMenu::ForgetMaker() {
    if (uberMenu == maker_) uberMenu = nullptr;
    maker_ = nullptr;
}

bool CGuiMenu::HasSubmenu() { return !submenus.empty(); }

void CGuiMenu::DeleteSubmenus() {
    // Delete takes each submenu out of this list; walk a copy. An OnDelete may destroy a submenu still to come,
    // which then has left the list as well, or this menu, which goes once the walk is over.
    const CMenuCall call(*this);
    const std::vector<CGuiMenu*> doomed = submenus;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (std::find(submenus.begin(), submenus.end(), *it) != submenus.end()) (*it)->Delete();
    submenus.clear();
}

// ---- focus --------------------------------------------------------------------------------------------------

void CGuiMenu::ForgetElement(const CGuiObject* element) {
    if (focusedObject == element) focusedObject = nullptr;
    std::erase(focusableLeaves, element);
}

void CGuiMenu::CollectFocusableLeaves() {
    focusableLeaves.clear();
    CollectFocusableLeaves(this);
}

void CGuiMenu::CollectFocusableLeaves(CGuiObject* element) {
    if (!element->children.empty()) {
        for (const auto& child : element->children) CollectFocusableLeaves(child.get());
        return;
    }
    if (element->canGetFocus) focusableLeaves.push_back(element);
}

void CGuiMenu::InitFocusableLeaves() {
    CollectFocusableLeaves();
    if (!focusableLeaves.empty() && !focusedObject) focusedObject = focusableLeaves.front();
}

void CGuiMenu::UpdateButtons() {
    CollectFocusableLeaves();
    if (!focusableLeaves.empty()) focusedObject = focusableLeaves.front();
}

std::int32_t CGuiMenu::GetFocusableItemsCount() { return static_cast<std::int32_t>(focusableLeaves.size()); }

std::int32_t CGuiMenu::GetFocusedItemIndex() {
    auto it = std::find(focusableLeaves.begin(), focusableLeaves.end(), focusedObject);
    return it == focusableLeaves.end() ? -1 : static_cast<std::int32_t>(it - focusableLeaves.begin());
}

void CGuiMenu::SetFocusedItemByIndex(std::int32_t index) {
    if (index < 0) return;
    std::int32_t seen = 0;
    for (CGuiObject* leaf : focusableLeaves) {
        if (leaf->deleted) continue;
        if (seen++ != index) continue;
        focusedObject = leaf;
        CallEvent("OnItemFocus", CGuiElementArgs(Machine(), leaf));
        return;
    }
}

void CGuiMenu::MoveFocus(std::int32_t direction) {
    if (direction < kUp || direction > kLeft || focusableLeaves.size() < 2) return;
    if (!focusedObject) return;
    const CMenuCall call(*this);
    const TCentre c = CentreOf(focusedObject);

    CGuiObject* found = nullptr;
    float nearest = kFarthestNearLeaf;
    for (CGuiObject* leaf : focusableLeaves) {
        if (!leaf->canGetFocus || leaf->hidden) continue;
        TCentre l = CentreOf(leaf);
        if (direction == kUp || direction == kDown) {
            // A leaf that spans the focused centre's column counts as straight above or below.
            const std::int32_t left = leaf->GetPosXInPixels();
            l.x = std::clamp(c.x, left, std::max(left, left + leaf->GetSizeXInPixels()));
        }
        if (!InDirection(direction, c, l)) continue;
        const float d = Distance(l, c);
        if (d < nearest) {
            nearest = d;
            found = leaf;
        }
    }
    if (!found) {
        float farthest = -1.0f;
        for (CGuiObject* leaf : focusableLeaves) {
            const TCentre l = CentreOf(leaf);
            if (!InDirection(Opposite(direction), c, l)) continue;
            const float d = Distance(l, c);
            if (d > farthest) {
                farthest = d;
                found = leaf;
            }
        }
    }
    if (!found) return;
    focusedObject = found;
    CallEvent("OnItemFocus", CGuiElementArgs(Machine(), found));
    PlaySound("PlayMoveSound", "UI:MenuMove");
}

// ---- script calls -------------------------------------------------------------------------------------------

bool CGuiMenu::CallEvent(const char* name, const ossel::CArgs& args) { return !Destroying() && RunEvent(name, args); }

bool CGuiMenu::RunEvent(const char* name, const ossel::CArgs& args) {
    return script && ossel::CallScriptFunction(Machine(), script.get(), name, args, true);
}

bool CGuiMenu::CallBoolEvent(const char* name, bool& result) {
    ossel::Slot value = result ? 1 : 0;
    if (Destroying() || !CallWithResult(script.get(), name, ossel::CTypes::Boolean, value)) return false;
    result = value != 0;
    return true;
}

void CGuiMenu::PlayDefaultCue(const char* cue) {
    if (!playDefaultSounds || Destroying()) return;
    IGuiHost* host = GuiHost();
    if (ZelmSoundEngine* sound = host ? host->GetSoundEngine() : nullptr) sound->PlayMusic(cue);
}

void CGuiMenu::PlaySound(const char* event, const char* cue) {
    if (!CallEvent(event, CGuiElementArgs(Machine(), focusedObject))) PlayDefaultCue(cue);
}

std::int32_t CGuiMenu::ScriptFuncInt(int count, const intptr_t* args, ossel::CType* const* types) {
    int result = -1;
    ossel::InvokeUnknownFunction<int>(&result, args, Machine(), script.get(), count, types);
    return result;
}

float CGuiMenu::ScriptFuncFloat(int count, const intptr_t* args, ossel::CType* const* types) {
    float result = -1.0f;
    ossel::InvokeUnknownFunction<float>(&result, args, Machine(), script.get(), count, types);
    return result;
}

std::string CGuiMenu::ScriptFuncString(int count, const intptr_t* args, ossel::CType* const* types) {
    std::string result;
    ossel::InvokeUnknownFunction<std::string>(&result, args, Machine(), script.get(), count, types);
    return result;
}

CLocatedNamedObject* CGuiMenu::ScriptFuncLNO(int count, const intptr_t* args, ossel::CType* const* types) {
    CLocatedNamedObject* result = nullptr;
    ossel::InvokeUnknownFunction<CLocatedNamedObject*>(&result, args, Machine(), script.get(), count, types);
    return result;
}

std::int32_t CGuiMenu::CallLaunchScriptFunction(const std::string& name) {
    std::int32_t result = -1;
    // The launching script may have ended since Init (a menu's own script ends with its menu); a script
    // the machine no longer knows is no launching script.
    ossel::CVirtualMachine* vm = Machine();
    if (launchScript && vm) {
        const auto& live = vm->LiveScripts();
        if (std::find(live.begin(), live.end(), launchScript) == live.end()) launchScript = nullptr;
    }
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, launchScript != nullptr, "launchScript", "guiMenu", 2144).Ok()) return result;
    ossel::Slot value = -1;
    if (CallWithResult(launchScript, name.c_str(), ossel::CTypes::Integer, value)) result = ossel::SlotToInt(value);
    return result;
}

// ---- geometry and mouse -------------------------------------------------------------------------------------

std::int32_t CGuiMenu::GetXCoordInPixels(float x) { return TruncGui(x * GuiScreenWidth()); }
std::int32_t CGuiMenu::GetYCoordInPixels(float y) { return TruncGui(y * GuiScreenHeight()); }

bool CGuiMenu::IsMouseOver(CGuiObject* element, bool previousFrame) {
    IGuiHost* host = GuiHost();
    if (!element || !host) return false;
    const TGuiPoint m = host->GetMousePosition(previousFrame);
    const float mx = static_cast<float>(m.x), my = static_cast<float>(m.y);
    return static_cast<float>(element->GetPosXInPixels()) < mx && mx < element->GetRightInPixels() &&
           static_cast<float>(element->GetPosYInPixels()) < my && my < element->GetBottomInPixels();
}

// ---- the tick -----------------------------------------------------------------------------------------------

CGuiMenu::TMenuInput CGuiMenu::ReadInput() {
    TMenuInput input;
    IGuiHost* host = GuiHost();
    if (!host) return input;
    const TGameInputList& devices = host->GetGameInputs();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        CGameInput* device = devices[i].get();
        if (!device || !device->connected || !device->configLoaded) continue;
        const std::int32_t direction = device->GetMenuDirection(rightStickControl);
        if (direction != kNone) input.direction = direction;
        if (device->IsActionJustPressed(kActionConfirm)) {
            input.confirm = true;
            controllerLastPressedOK = static_cast<std::int8_t>(i);
        }
        if (device->IsActionJustPressed(kActionBack)) {
            input.back = true;
            controllerLastPressedCancel = static_cast<std::int8_t>(i);
        }
    }
    return input;
}

std::int32_t CGuiMenu::Repeat(std::int32_t direction, double dt) {
    constexpr float kDelay = 0.25f, kInterval = 0.12f;
    if (direction != lastDirection) {
        repeatDelay = kDelay;
        repeatInterval = kInterval;
    }
    lastDirection = direction;
    if (repeatDelay < kDelay) {
        // Both times are decreased first, then tested: a press moves at once, the first repeat follows
        // after the delay plus one interval.
        repeatDelay = static_cast<float>(repeatDelay - dt);
        if (repeatDelay > 0) return kNone;
        repeatInterval = static_cast<float>(repeatInterval - dt);
        if (repeatInterval > 0) return kNone;
        repeatInterval = kInterval;
        return direction;
    }
    if (direction != kNone) repeatDelay = static_cast<float>(repeatDelay - dt);
    return direction;
}

bool CGuiMenu::MoveValueControl(std::int32_t direction) {
    CGuiObject* focused = focusedObject;
    if (!focused || !focused->enabled) return false;
    IGuiHost* host = GuiHost();
    const bool justClicked = host && host->GetLeftMouseButton() == GUI_MOUSE_JUST_PRESSED;
    bool moved = false, clickUsed = false;
    if (auto* selector = dynamic_cast<CGuiSelector*>(focused)) {
        const std::int32_t arrow = justClicked ? selector->UpdateHover() : 0;
        if (arrow != 0) {
            clickUsed = true;
            direction = arrow > 0 ? kRight : kLeft;
        }
        if (direction == kRight) {
            selector->MoveRight();
            moved = true;
        } else if (direction == kLeft) {
            selector->MoveLeft();
            moved = true;
        }
    } else if (auto* slider = dynamic_cast<CGuiSlider*>(focused)) {
        const std::int32_t arrow = justClicked ? slider->UpdateHover() : 0;
        if (arrow != 0) {
            clickUsed = true;
            direction = arrow > 0 ? kRight : kLeft;
        }
        if (direction == kRight) {
            slider->StepUp();
            moved = true;
        } else if (direction == kLeft) {
            slider->StepDown();
            moved = true;
        }
    }
    if (moved) PlaySound("PlayMoveSound", "UI:MenuMove");
    return clickUsed;
}

CGuiObject* CGuiMenu::FirstLeafUnderMouse() {
    for (CGuiObject* leaf : focusableLeaves)
        if (leaf->canGetFocus && !leaf->hidden && IsMouseOver(leaf, false)) return leaf;
    return nullptr;
}

void CGuiMenu::FocusByMouse() {
    CGuiObject* focused = focusedObject;
    if (focused && focused->canGetFocus && !focused->hidden && IsMouseOver(focused, false)) {
        if (focusableLeaves.size() == 1 && !IsMouseOver(focused, true)) highlight = 0.3f;
        return;
    }
    CGuiObject* leaf = FirstLeafUnderMouse();
    if (!leaf) return;
    focusedObject = leaf;
    CallEvent("OnItemFocus", CGuiElementArgs(Machine(), leaf));
    PlaySound("PlayMoveSound", "UI:MenuMove");
}

void CGuiMenu::Tick() {
    CGuiObject::Tick();
    if (deleted) return;
    const CMenuCall call(*this);
    IGuiHost* host = GuiHost();
    const double dt = host ? host->GetRealTimeStep() : 0.0;

    topModal = host && host->GetModalMenu() == this;
    CallEvent("Tick");
    if ((modal && !topModal) || deleted) return;

    if (delayedInput) {
        inputDelayLeft -= dt;
        if (inputDelayLeft > 0) return;
    }

    bool unused = false;
    CallBoolEvent("WaitsForSigninOK", unused);
    CallBoolEvent("WaitsForSignout", unused);
    bool acceptsDisabled = false;
    CallBoolEvent("AcceptsInputOnDisabledButtons", acceptsDisabled);
    if (!topModal || !host) return;

    TMenuInput input = ReadInput();
    const bool anyInput = input.direction != kNone || input.confirm || input.back;
    if (scriptInputOnly && autoDisableScriptInputIfNoInput && !anyInput)
        scriptInputOnly = autoDisableScriptInputIfNoInput = false;
    if (firstTick || scriptInputOnly) {
        firstTick = false;
        input = {};
    }

    std::int32_t direction = Repeat(input.direction, dt);
    const bool clickUsed = MoveValueControl(direction);

    if (highlight != 0) {
        highlight = static_cast<float>(highlight - dt);
        if (highlight < 0) highlight = 0;
    }

    if (direction == kNone && host->MouseMoved() && !scriptInputOnly)
        FocusByMouse();
    else
        MoveFocus(direction);

    bool back = input.back;
    const bool clicked =
        !clickUsed && host->GetLeftMouseButton() == GUI_MOUSE_JUST_PRESSED && IsMouseOver(focusedObject, false);
    if (!scriptInputOnly && (input.confirm || clicked)) {
        CGuiObject* focused = focusedObject;
        if (focused && focused->userData == kBackUserData) {
            back = true;
        } else {
            // The sound event may have removed the element or moved the focus: the confirm goes to what has
            // it now, and nothing of the old element is read after the call.
            const bool played = CallEvent("PlayConfirmSound", CGuiElementArgs(Machine(), focused));
            focused = focusedObject;
            if (!played && !IsValueControl(focused)) PlayDefaultCue("UI:MenuConfirm");
            const bool refused = focused && focused->canGetFocus && !focused->enabled && !acceptsDisabled;
            if (!refused) {
                // A menu that the sound event only deleted still gets its OnA; one whose end it began gets no
                // OnA, and no line says it ran.
                if (!Destroying()) {
                    LogPrintf("OnA in %s (0x%x)  frame %i\n", scriptName.c_str(), AddressText(this),
                              host->GetFrameNumber());
                    CallEvent("OnA", CGuiElementArgs(Machine(), focused));
                }
                if (deleted) return;
            }
        }
    }

    if (back) {
        // An OnB that deleted its menu is still followed by its back sound; the stop comes after.
        if (!Destroying()) {
            LogPrintf("OnB in %s (0x%x)  frame %i\n", scriptName.c_str(), AddressText(this), host->GetFrameNumber());
            if (CallEvent("OnB", CGuiElementArgs(Machine(), focusedObject))) PlaySound("PlayBackSound", "UI:MenuBack");
        }
        if (deleted) return;
    }

    if (direction != kNone) {
        if (CallEvent(kDirectionEvents[static_cast<std::size_t>(direction)], CGuiElementArgs(Machine(), focusedObject)))
            PlaySound("PlayMoveSound", "UI:MenuMove");
    }
}
