// The script interfaces of input: the pad record, the game-input device and the keyboard device. The
// XInput and DirectInput devices are no script classes of their own: they answer with CGameInput's type
// and scripts reach them through its members.

#include "input/InputScriptClasses.h"

#include "input/GameInput.h"
#include "input/GameInputKeyboard.h"
#include "input/MouseAim.h"
#include "input/XboxGamepadInput.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "text/StringWrap.h"

using namespace ossel;

namespace {

// A member that takes a weapon. CWeapon belongs to the actors library, above input, so the argument is
// converted by the function that library installs (MouseAim.h); until it does, no object converts and
// the member gets null, which the pads ignore anyway.
class CWeaponMethod final : public interface_method_known_params {
public:
    using Member = float (CGameInput::*)(CWeapon*);

    // Declares the float result and a single parameter typed as CWeapon for the script interface
    // and its documentation.
    CWeaponMethod(const char* name, Member member)
        : interface_method_known_params(name, CTypes::Float), member_(member) {
        paramTypes_.push_back(TypeObjectOf<CWeapon>());
    }

    void Call(CVirtualMachine* vm, CObjectInterface* object, intptr_t* result, int count, const intptr_t* args,
              CType* const* /*types*/) const override {
        // Exactly one argument is accepted; the object must be a CGameInput or any subclass of it.
        if (count != 1) detail::ThrowArgCount(GetName(), count, 1);
        CGameInput* device = detail::AsClass<CGameInput>(object);
        if (device == nullptr) detail::ThrowWrongObject("method", GetName(), TypeObjectOf<CGameInput>(), object);
        // A null argument gives a null weapon and is never an error.
        CObjectInterface* given = detail::SlotToObject(args[0]);
        CWeapon* weapon = WeaponFromScriptObject(given);
        // A non-null object that converts to no weapon is rejected only while a conversion
        // function is installed; before that, any argument reaches the member as null.
        if (given != nullptr && weapon == nullptr && HasWeaponCast())
            detail::ThrowWrongArgument(GetName(), 1, TypeObjectOf<CWeapon>(), given);
        *result = detail::ResultConv<float>::To(vm, (device->*member_)(weapon));
    }

private:
    // The CGameInput member to call with the converted weapon; in this file, GetFireAngle or
    // GetFireStrength.
    Member member_;
};

}  // namespace

// Describes the pad record to scripts. Fields become properties and Button becomes a method, with
// its parameter doc added right after it; each entry carries the text that the documentation is
// written from.
void CXboxGamepadInput::DefineScriptInterface() {
    CInterfaceDefinition<CXboxGamepadInput> def;
    def.Property("useKeyboard", &CXboxGamepadInput::useKeyboard,
                 "True while the controls scheme of this player is read from the keyboard.");
    def.Method("Button", &CXboxGamepadInput::Button,
               "State of a button of the pad (2 just pressed, 1 pressed, 0 released, -1 just released).");
    def.AddParamDoc("index",
                    "Button: 0 A, 1 B, 2 X, 3 Y, 4 LB, 5 RB, 6 LT, 7 RT, 8 left stick, 9 right stick, 10 Start, "
                    "11 Back.");
    def.Property("isConnected", &CXboxGamepadInput::isConnected, "True when the pad answered this frame.");
    def.Property("pretransformLAngle", &CXboxGamepadInput::pretransformLAngle,
                 "Left stick angle as polled, before the game turns it into a world direction.");
    def.Property("xboxL_Angle", &CXboxGamepadInput::xboxL_Angle, "Left stick angle in radians (0 right, pi/2 up).");
    def.Property("xboxL_Strength", &CXboxGamepadInput::xboxL_Strength, "How far the left stick is pushed, 0 to 1.");
    def.Property("pretransformRAngle", &CXboxGamepadInput::pretransformRAngle,
                 "Right stick angle as polled, before the game turns it into a world direction.");
    def.Property("xboxR_Angle", &CXboxGamepadInput::xboxR_Angle, "Right stick angle in radians (0 right, pi/2 up).");
    def.Property("xboxR_Strength", &CXboxGamepadInput::xboxR_Strength, "How far the right stick is pushed, 0 to 1.");
    // clang-format off
#define SKERROW_PAD_STATE(field, what) \
    def.Property(#field, &CXboxGamepadInput::field, "State of " what " (2 just pressed, 1 pressed, 0 released, -1 just released).");
    // Each use expands to one property named by the stringised field, its text joined from
    // literals. This one gives property "xboxUp", documented as "State of the d-pad up (2 just
    // pressed, 1 pressed, 0 released, -1 just released)". The macro is undefined right after its
    // last use, and the command macro below works the same way.
    SKERROW_PAD_STATE(xboxUp, "the d-pad up")
    SKERROW_PAD_STATE(xboxDown, "the d-pad down")
    SKERROW_PAD_STATE(xboxLeft, "the d-pad left")
    SKERROW_PAD_STATE(xboxRight, "the d-pad right")
    SKERROW_PAD_STATE(xboxX, "button X")
    SKERROW_PAD_STATE(xboxY, "button Y")
    SKERROW_PAD_STATE(xboxA, "button A")
    SKERROW_PAD_STATE(xboxB, "button B")
    SKERROW_PAD_STATE(xboxRB, "the right shoulder button")
    SKERROW_PAD_STATE(xboxLB, "the left shoulder button")
    SKERROW_PAD_STATE(xboxRT, "the right trigger")
    SKERROW_PAD_STATE(xboxLT, "the left trigger")
    SKERROW_PAD_STATE(xboxLJoy, "the left stick press")
    SKERROW_PAD_STATE(xboxRJoy, "the right stick press")
    SKERROW_PAD_STATE(xboxStart, "Start")
    SKERROW_PAD_STATE(xboxBack, "Back")
#undef SKERROW_PAD_STATE
#define SKERROW_COMMAND(field) \
    def.Property(#field, &CXboxGamepadInput::field, "Control of the command " #field " in the controls scheme.");
    SKERROW_COMMAND(CMD_MINE_FIRE)
    SKERROW_COMMAND(CMD_TORPEDO_FIRE)
    SKERROW_COMMAND(CMD_TORPEDO_CHANGE)
    SKERROW_COMMAND(CMD_WEAPON_CHANGE)
    SKERROW_COMMAND(CMD_BOOST)
    SKERROW_COMMAND(CMD_CARDS)
    SKERROW_COMMAND(CMD_SPECIAL_ATTACK)
    SKERROW_COMMAND(CMD_SQUADRON_COMMANDS)
    SKERROW_COMMAND(CMD_LEFT)
    SKERROW_COMMAND(CMD_RIGHT)
    SKERROW_COMMAND(CMD_UP)
    SKERROW_COMMAND(CMD_DOWN)
    SKERROW_COMMAND(CMD_PRIMARYFIRE)
    SKERROW_COMMAND(CMD_SQUADRON_UP)
    SKERROW_COMMAND(CMD_SQUADRON_DOWN)
#undef SKERROW_COMMAND
    // clang-format on
    def.WriteDocXml(CClassStatics<CXboxGamepadInput>::documentation);
    // Records CScriptableClass as the script base of the record, once every member has been
    // defined and documented.
    SetBaseClassIndex(ClassIndexOf<CXboxGamepadInput>(), ClassIndexOf<CScriptableClass>());
}

// One member list serves every device kind. Each action method takes one action number and gets
// its own parameter doc straight after it.
void CGameInput::DefineScriptInterface() {
    CInterfaceDefinition<CGameInput> def;
    def.Method("ButtonPressed", &CGameInput::ButtonPressed, "True while the action's control is held.");
    def.AddParamDoc("action", "Action 0 to 24.");
    def.Method("ButtonReleased", &CGameInput::ButtonReleased,
               "True while the action's control is up; false on a device that is not connected and configured.");
    def.AddParamDoc("action", "Action 0 to 24.");
    def.Method("ButtonJustPressed", &CGameInput::ButtonJustPressed,
               "True in the frame the action's control went down.");
    def.AddParamDoc("action", "Action 0 to 24.");
    def.Method("ButtonJustReleased", &CGameInput::ButtonJustReleased,
               "True in the frame the action's control went up.");
    def.AddParamDoc("action", "Action 0 to 24.");
    def.Method("GetMovementAngle", &CGameInput::GetMovementAngle,
               "Steering direction in radians (0 right, pi/2 up); -1 while the keyboard or a pad is not steered.");
    def.Method("GetMovementStrength", &CGameInput::GetMovementStrength, "How hard the player steers; 0 when not.");
    // The two aiming members go through CWeaponMethod instead of Method because their parameter is
    // a weapon; AddMethod takes the finished method object together with its doc text.
    def.AddMethod(new CWeaponMethod("GetFireAngle", &CGameInput::GetFireAngle),
                  "Aiming direction in radians; the keyboard aims from the weapon at the mouse cursor.");
    def.AddParamDoc("weapon", "The weapon that aims.");
    def.AddMethod(new CWeaponMethod("GetFireStrength", &CGameInput::GetFireStrength),
                  "How hard the player aims; 0 when not.");
    def.AddParamDoc("weapon", "The weapon that aims.");
    def.Method("GetLocalizedName", &CGameInput::GetLocalizedName, "A new text with the device's name for menus.");
    def.Method("GetLayoutIndex", &CGameInput::GetLayoutIndex, "Number of the predefined layout in use.");
    def.Method("SetLayoutIndex", &CGameInput::SetLayoutIndex,
               "Switches an XInput pad to a predefined layout; other devices keep their bindings.");
    def.AddParamDoc("index", "Layout 0 or 1.");
    def.Method("SaveLayout", &CGameInput::SaveLayout, "Stores the device's bindings for later runs.");
    def.Method("BackupLayout", &CGameInput::BackupLayout, "Keeps a copy of the bindings.");
    def.Method("RestoreLayout", &CGameInput::RestoreLayout, "Brings back the copy that BackupLayout kept.");
    def.Method("RestoreDefaultLayout", &CGameInput::RestoreDefaultLayout,
               "Brings back the bindings the device had when it was found.");
    // Scripts call this once per frame while a capture runs: false means ask again, true ends the
    // capture whether a control was bound or Escape cancelled.
    def.Method("CaptureNewButtonForAction", &CGameInput::CaptureNewButtonForAction,
               "Binds the control just pressed to the action; true when bound or cancelled with Escape, false "
               "while nothing usable was pressed (ask again next frame).");
    def.AddParamDoc("action", "Action 0 to 24.");
    // These four are plain fields, read by scripts as properties rather than through methods.
    def.Property("type", &CGameInput::type, "0 keyboard and mouse, 1 XInput pad, 2 other pad.");
    def.Property("connected", &CGameInput::connected, "True while the device answers.");
    def.Property("configLoaded", &CGameInput::configLoaded, "True when the device is configured for use.");
    def.Property("name", &CGameInput::name, "Name of the device.");
    def.WriteDocXml(CClassStatics<CGameInput>::documentation);
    SetBaseClassIndex(ClassIndexOf<CGameInput>(), ClassIndexOf<CScriptableClass>());
}

// Defines no members of its own; unlike the other two classes, its script base is CGameInput, so
// its interface is the one CGameInput defines.
void CGameInput_Keyboard::DefineScriptInterface() {
    CInterfaceDefinition<CGameInput_Keyboard> def;
    def.WriteDocXml(CClassStatics<CGameInput_Keyboard>::documentation);
    SetBaseClassIndex(ClassIndexOf<CGameInput_Keyboard>(), ClassIndexOf<CGameInput>());
}

// The names given here are the class names scripts use; only these three classes are provided.
void ProvideInputScriptClasses() {
    ProvideScriptClass<CXboxGamepadInput>("CXboxGamepadInput");
    ProvideScriptClass<CGameInput>("CGameInput");
    ProvideScriptClass<CGameInput_Keyboard>("CGameInput_Keyboard");
}
