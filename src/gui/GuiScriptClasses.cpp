// The script interfaces of the GUI classes: members in registration order with their documentation texts,
// all in the section "Members"; each class's script base is its native base.

#include "gui/GuiScriptClasses.h"

#include "gui/GuiCreator.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRadar.h"
#include "gui/GuiValueControls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/RegisterClasses.h"
#include "ossel/SetterProperty.h"
#include "text/StringWrap.h"

using namespace ossel;

// The located named objects belong to the game world, above the GUI: ScriptFuncLNO hands one on as the
// script object it already is, without the class's definition (every scriptable class keeps its
// CObjectInterface base at the start of the object).
template <>
struct ossel::detail::ResultConv<CLocatedNamedObject*> {
    // Packs the pointer into a script-value slot through ObjectToSlot without looking up any class
    // definition; the virtual machine argument is ignored.
    static intptr_t To(CVirtualMachine*, CLocatedNamedObject* value) {
        return ObjectToSlot(reinterpret_cast<CObjectInterface*>(value));
    }
};

namespace {

// Closes every definition in this file. The documentation XML is written into the class's static
// documentation text, so it covers exactly the members registered before the call. The class's
// index is then recorded with Base's index as its base; Base is given explicitly here and is not
// checked against the native hierarchy.
template <class X, class Base>
void Finish(CInterfaceDefinition<X>& def) {
    def.WriteDocXml(CClassStatics<X>::documentation);
    SetBaseClassIndex(ClassIndexOf<X>(), ClassIndexOf<Base>());
}

}  // namespace

// These are the factory methods that scripts use to build GUI elements, nine in all, each with an
// empty documentation text. The creator's script base is CScriptableClass, so it shares none of
// CGuiObject's members.
void CGuiCreator::DefineScriptInterface() {
    CInterfaceDefinition<CGuiCreator> def(kDefaultSection);
    def.Method("CreateMenu", &CGuiCreator::CreateMenu, "");
    def.Method("CreateButton", &CGuiCreator::CreateButton, "");
    def.Method("CreateText", &CGuiCreator::CreateText, "");
    def.Method("CreateFrame", &CGuiCreator::CreateFrame, "");
    def.Method("CreateRadar", &CGuiCreator::CreateRadar, "");
    def.Method("CreateProgressBar", &CGuiCreator::CreateProgressBar, "");
    def.Method("CreateCheckbox", &CGuiCreator::CreateCheckbox, "");
    def.Method("CreateSelector", &CGuiCreator::CreateSelector, "");
    def.Method("CreateSlider", &CGuiCreator::CreateSlider, "");
    Finish<CGuiCreator, CScriptableClass>(def);
}

// Defines the interface shared by every GUI element. Property binds a data member through its
// member pointer, and Method exposes a member function. CGuiButton, CGuiProgressBar, CGuiMenu and
// CGuiRadar name CGuiObject as their script base, and the remaining GUI classes reach it through
// CGuiButton.
void CGuiObject::DefineScriptInterface() {
    using X = CGuiObject;
    CInterfaceDefinition<X> def(kDefaultSection);
    def.Property("resolutionScale", &X::resolutionScale, "");
    def.Property("isHighlightRoot", &X::isHighlightRoot, "ci je to rootom highlightu");
    def.Property("canGetFocus", &X::canGetFocus, "");
    def.Method("DeleteGuiObject", &X::DeleteGuiObject, "na konci frejmu sa zmaze");
    def.Method("AddChild", &X::AddChild, "");
    def.Method("SetPosition", &X::SetPosition, "");
    def.Method("SetSize", &X::SetSize, "");
    // Each position and size accessor has an InPixels twin, registered as a separate script method
    // with its own name.
    def.Method("SetPositionInPixels", &X::SetPositionInPixels, "");
    def.Method("SetSizeInPixels", &X::SetSizeInPixels, "");
    def.Method("SetTextureOffset", &X::SetTextureOffset, "offset zaciatku vyseku textury ktory pouzivame");
    def.Method("GetPosX", &X::GetPosX, "absolutna x-ova pozicia laveho horneho rohu na obrazovke");
    def.Method("GetPosY", &X::GetPosY, "absolutna y-ova pozicia laveho horneho rohu na obrazovke");
    def.Method("GetPosXInPixels", &X::GetPosXInPixels, "absolutna x-ova pozicia laveho horneho rohu na obrazovke");
    def.Method("GetPosYInPixels", &X::GetPosYInPixels, "absolutna y-ova pozicia laveho horneho rohu na obrazovke");
    def.Method("GetSizeX", &X::GetSizeX, "sirka");
    def.Method("GetSizeY", &X::GetSizeY, "vyska");
    def.Method("GetSizeXInPixels", &X::GetSizeXInPixels, "sirka v pixeloch");
    def.Method("GetSizeYInPixels", &X::GetSizeYInPixels, "vyska v pixeloch");
    def.Method("GetBottom", &X::GetBottom, "absolutna pozicia spodneho okraja na obrazovke");
    def.Method("GetBottomInPixels", &X::GetBottomInPixels, "");
    def.Method("GetRight", &X::GetRight, "absolutna pozicia praveho na obrazovke");
    def.Method("GetRightInPixels", &X::GetRightInPixels, "");
    // color and borderColor are bound as fields through member pointers, not through setter
    // functions.
    def.Property("color", &X::color, "");
    def.Property("borderColor", &X::borderColor, "");
    def.Method("SetName", &X::SetName, "");
    def.Method("GetName", &X::GetName, "");
    // The two texture setters differ only in what the script passes: SetBackgroundTextureW takes a
    // CStringWrap, as its documentation text states. Both report a missing texture by returning
    // false.
    def.Method("SetBackgroundTexture", &X::SetBackgroundTexture, "vrati false ak textura neexistuje");
    def.Method("SetBackgroundTextureW", &X::SetBackgroundTextureW,
               "parameter je CStringWrap, vrati false ak textura neexistuje");
    def.Method("GetBackgroundTexture", &X::GetBackgroundTexture, "vrati nazov textury");
    def.Method("SetTileableTextures", &X::SetTileableTextures, "");
    def.Method("SetMydloTextures", &X::SetMydloTextures, "");
    def.Method("SetFocusTexture", &X::SetFocusTexture, "texture ktora sa zobrazi ked je focusnuty objekt");
    def.Property("clipTexture", &X::clipTexture,
                 "ak je true, tak sa textura neskaluje a co presahuje rozmery gui objektu tak sa odsekne");
    // userData is a field left free for scripts, for example to tell which button raised an event;
    // nothing in this file reads it.
    def.Property("userData", &X::userData, "hodi sa na identifikovanie butonu a pod..");
    def.Method("SetMenuAlpha", &X::SetMenuAlpha, "nastavi menu aplha bez fejdu");
    def.Method("GetMenuAlpha", &X::GetMenuAlpha, "");
    // menuColor is the only member in this file registered through AddProperty with a
    // CSetterProperty, typed CVector. Reads go through MenuColorObject and writes through
    // SetMenuColor, so a script assignment runs the setter instead of storing into a field.
    def.AddProperty(new ossel::CSetterProperty<X, CVector>("menuColor", &X::MenuColorObject, &X::SetMenuColor), "");
    def.Property("fadeSpeed", &X::fadeSpeed, "rychlost fadovania");
    def.Method("Fade", &X::Fade, "menu object sa odfaduje do pozadovanej alfy rychlostou fadeSpeed");
    def.Property("name", &X::name, "");
    def.Property("enabled", &X::enabled, "");
    def.Property("multiplyByBackgroundTexture", &X::multiplyByBackgroundTexture,
                 "multiply blend mod background textury");
    def.Property("rotation", &X::rotation, "rotacia - zatial funguje pre jednoduchu texturu.");
    def.Method("GetChild", &X::GetChild, "");
    def.Method("GetNumChildren", &X::GetNumChildren, "");
    def.Method("RemoveAllChildren", &X::RemoveAllChildren, "");
    def.Method("Remove", &X::Remove, "POZOR!!! UNSAFE");
    def.Property("hidden", &X::hidden, "ci sa gui objekt renderuje");
    Finish<X, CScriptableClass>(def);
}

// CGuiText, CGuiCheckbox, CGuiSelector and CGuiSlider all name CGuiButton as their script base. As
// a result, SetText, SetFont, the alignment and colour properties, Disable and Enable are
// available on each of them.
void CGuiButton::DefineScriptInterface() {
    using X = CGuiButton;
    CInterfaceDefinition<X> def(kDefaultSection);
    def.Method("SetText", &X::SetText, "");
    def.Method("ContainsText", &X::ContainsText, "");
    def.Method("SetFont", &X::SetFont, "nastavi font podla daneho id");
    def.Property("verticalAlign", &X::verticalAlign, "");
    def.Property("horizontalAlign", &X::horizontalAlign, "");
    def.Property("blurColor", &X::blurColor, "farba textu ktory nieje focusnuty, default cierna");
    def.Property("focusColor", &X::focusColor, "farba textu ktory je focusnuty, default biela");
    def.Property("glow", &X::glow, "ci ma button glow");
    def.Method("Disable", &X::Disable, "disabluje button");
    def.Method("Enable", &X::Enable, "Enabluje button");
    Finish<X, CGuiObject>(def);
}

// Registers no members of its own. Finish still runs, so the class gets its documentation and
// CGuiButton as its script base.
void CGuiText::DefineScriptInterface() {
    CInterfaceDefinition<CGuiText> def(kDefaultSection);
    Finish<CGuiText, CGuiButton>(def);
}

void CGuiCheckbox::DefineScriptInterface() {
    CInterfaceDefinition<CGuiCheckbox> def(kDefaultSection);
    // checked is the checkbox's only script member of its own, bound as a plain field.
    def.Property("checked", &CGuiCheckbox::checked, "");
    Finish<CGuiCheckbox, CGuiButton>(def);
}

void CGuiProgressBar::DefineScriptInterface() {
    using X = CGuiProgressBar;
    CInterfaceDefinition<X> def(kDefaultSection);
    // A progress bar takes CGuiObject, not CGuiButton, as its script base, so it has none of the
    // text members.
    def.Method("SetProgress", &X::SetProgress, "");
    def.Method("SetDirectionUp", &X::SetDirectionUp, "");
    def.Method("SetDirectionDown", &X::SetDirectionDown, "");
    def.Method("SetDirectionLeft", &X::SetDirectionLeft, "");
    def.Method("SetDirectionRight", &X::SetDirectionRight, "");
    Finish<X, CGuiObject>(def);
}

void CGuiMenu::DefineScriptInterface() {
    using X = CGuiMenu;
    CInterfaceDefinition<X> def(kDefaultSection);
    def.Property("autoDisableScriptInputIfNoInput", &X::autoDisableScriptInputIfNoInput,
                 "toto spravi to, ze sa pocka kym nebude nic stlacane a odvtedy sa moze menu ovladat gameinputom");
    def.Property("scriptInputOnly", &X::scriptInputOnly, "ak je true, pohybovanie v menu je riadene zo skriptu");
    def.Method("MoveFocus", &X::MoveFocus, "posunie focus 0=hore, 1=vpravo, 2=dole, 3=vlavo");
    def.Property("topModal", &X::topModal, "ci to ako modalne okno ma focus");
    def.Property("needsTheGamePausedIfItHasInput", &X::needsTheGamePausedIfItHasInput,
                 "menu ktore beru input aj za beziacej hry by mali toto nastavit na false");
    def.Property("menuID", &X::menuID, "cislo identifikujuce menu");
    def.Method("Init", &X::Init, "nainicializuje menu zo skriptu");
    def.Method("InitFocusableLeaves", &X::InitFocusableLeaves, "");
    def.Method("Delete", &X::Delete, "zmaze menu");
    def.Method("CallLaunchScriptFunction", &X::CallLaunchScriptFunction, "");
    // The ScriptFunc family is registered with VarMethod rather than Method. Each name is bound to
    // a member that differs by its suffix.
    def.VarMethod("ScriptFuncInt", &X::ScriptFuncInt, "");
    // ScriptFunc is a second script name bound to the same member function, ScriptFuncInt, so the
    // two names reach the same code.
    def.VarMethod("ScriptFunc", &X::ScriptFuncInt, "");
    def.VarMethod("ScriptFuncFloat", &X::ScriptFuncFloat, "");
    def.VarMethod("ScriptFuncString", &X::ScriptFuncString, "");
    // ScriptFuncLNO hands on a located named object, which is turned into a script value by the
    // ResultConv specialization at the top of this file.
    def.VarMethod("ScriptFuncLNO", &X::ScriptFuncLNO, "");
    def.Method("GetXCoordInPixels", &X::GetXCoordInPixels,
               "vrati poziciu x preratanu z 0-1 suradnic na pixelove suradnice");
    def.Method("GetYCoordInPixels", &X::GetYCoordInPixels,
               "vrati poziciu y preratanu z 0-1 suradnic na pixelove suradnice");
    def.Method("CreateSubmenu", &X::CreateSubmenu, "");
    def.Method("HasSubmenu", &X::HasSubmenu, "zisti ci ma aspon jedno submenu");
    def.Method("DeleteSubmenus", &X::DeleteSubmenus, "zmaze vsetky podmenu");
    def.Property("uberMenu", &X::uberMenu, "");
    def.Property("delayedInput", &X::delayedInput,
                 "prvych 500ms sa neberie input aby nedoslo k nechcenemu odkliknutiu");
    def.Property("modal", &X::modal, "");
    def.Property("enabled", &X::enabled, "");
    def.Property("focusedObject", &X::focusedObject, "co ma akurat focus");
    def.Property("rightStickControl", &X::rightStickControl, "ci sa menu ovlada pravym stickom alebo lavym");
    def.Method("UpdateButtons", &X::UpdateButtons, "Updatne focusovatelne buttony");
    def.Property("playDefaultSounds", &X::playDefaultSounds,
                 "Ci ma hrat defaultne zvuky, default je true, ak je false tak je bud ticho alebo su v scripte "
                 "vlastne zvuky pre akcie");
    def.Method("SetPrimaryController", &X::SetPrimaryController,
               "nastavi controller na pozicii 0 podla toho kto naposledy stlacil A (obsah premennej "
               "controllerLastPressedOK)");
    def.Method("SetPrimaryControllerX", &X::SetPrimaryControllerX, "");
    def.Property("controllerLastPressedOK", &X::controllerLastPressedOK, "ktory kontroller naposledy stlacil A/Start");
    def.Property("controllerLastPressedCancel", &X::controllerLastPressedCancel,
                 "ktory kontroller naposledy stlacil B/Back");
    def.Property("checkPlayerInputFrom", &X::checkPlayerInputFrom, "");
    def.Method("GetFocusedItemIndex", &X::GetFocusedItemIndex, "vrati index aktualne focusnuteho objektu");
    def.Method("GetFocusableItemsCount", &X::GetFocusableItemsCount, "vrati pocet focuosvatelnych objektov");
    def.Method("SetFocusedItemByIndex", &X::SetFocusedItemByIndex,
               "nastavi item ako aktivny focusnuty item podla indexu");
    // A menu's script base is CGuiObject, so a menu also answers to AddChild, the position and
    // size calls, and the fade members.
    Finish<X, CGuiObject>(def);
}

void CGuiRadar::DefineScriptInterface() {
    CInterfaceDefinition<CGuiRadar> def(kDefaultSection);
    // The radar adds only two texture setters to CGuiObject's interface.
    def.Method("SetForegroundTexture", &CGuiRadar::SetForegroundTexture, "");
    def.Method("SetShineTexture", &CGuiRadar::SetShineTexture, "");
    Finish<CGuiRadar, CGuiObject>(def);
}

void CGuiSelector::DefineScriptInterface() {
    using X = CGuiSelector;
    CInterfaceDefinition<X> def(kDefaultSection);
    // GuiValueControls.cpp sets moveDirection to 1 or -1 before the SelectorChanged event of a
    // move, and back to 0 once Activate finishes. The value is therefore meaningful inside that
    // event.
    def.Property("moveDirection", &X::moveDirection, "ktorym smerom sa zmenila selekcia 1=doprava, -1=dolava");
    // Each of the three add methods takes a CStringWrap; the selector copies its text and ends the
    // wrapper.
    def.Method("AddItem", &X::AddItem, "prida novu vec do selectora");
    def.Method("AddItemWithData", &X::AddItemWithData,
               "prida novu vec do selectora spolu s datami na jej identifikaciu");
    def.Method("AddItemDisabled", &X::AddItemDisabled, "prida novu disablovanu vec");
    def.Method("GetItemsCount", &X::GetItemsCount, "vrati pocet prvkov v selectore");
    def.Method("SetItemEnabled", &X::SetItemEnabled, "nastavi enabled/disabled na objekte na danom indexe");
    def.Method("GetItemData", &X::GetItemData, "vrati userData pre prvok na danom indexe");
    def.Method("SetActiveItem", &X::SetActiveItem, "nastavi aktivny item podla indexu");
    def.Method("GetActiveItem", &X::GetActiveItem, "ziska index aktivneho itemu");
    def.Method("RemoveAllItems", &X::RemoveAllItems, "odstrani vsetky polozky zo selectora");
    def.Method("GetActiveString", &X::GetActiveString, "vrati string, ktory je prave zvoleny");
    def.Method("IsActiveItemEnabled", &X::IsActiveItemEnabled, "");
    def.Method("SetLabel", &X::SetLabel, "nastavi label selectoru, ak je prazdny string tak sa nezobrazuje");
    def.Method("SetLabelWidth", &X::SetLabelWidth,
               "nastavi sirku labelu (moze byt ina ako je dlzka textu aby boli vsetky labely rovnako siroke)");
    def.Method("MoveRight", &X::MoveRight, "nastavi nasledujuci item ako aktivny");
    def.Method("MoveLeft", &X::MoveLeft, "nastavi predchadzajuci item ako aktivny");
    def.Method("SetPadding", &X::SetPadding,
               "nastavi left a right padding pre selector, kresli sa len vo vnutornom priestore, ale raguje na "
               "celu size");
    Finish<X, CGuiButton>(def);
}

void CGuiSlider::DefineScriptInterface() {
    using X = CGuiSlider;
    CInterfaceDefinition<X> def(kDefaultSection);
    // stepCount and activeStep are plain field bindings, so a script write is not range-checked.
    // Only StepUp and StepDown keep activeStep between 0 and stepCount.
    def.Property("stepCount", &X::stepCount, "pocet krokov slidera");
    def.Property("activeStep", &X::activeStep, "aktualny krok");
    def.Method("SetRange", &X::SetRange, "nastavi dolnu a hornu hodnotu slidera");
    def.Method("GetCurrentValue", &X::GetCurrentValue, "vrati aktualnu hodnotu slidera");
    def.Method("SetLabelWidth", &X::SetLabelWidth, "nastavi sirku labelu");
    Finish<X, CGuiButton>(def);
}

// Each class is provided under a script name equal to its C++ name. Every base is listed before
// the classes that name it as their script base: CGuiObject before CGuiRadar, CGuiMenu and
// CGuiButton, and CGuiButton before CGuiText, CGuiCheckbox, CGuiSelector and CGuiSlider.
void ProvideGuiScriptClasses() {
    ProvideScriptClass<CGuiCreator>("CGuiCreator");
    ProvideScriptClass<CGuiObject>("CGuiObject");
    ProvideScriptClass<CGuiRadar>("CGuiRadar");
    ProvideScriptClass<CGuiMenu>("CGuiMenu");
    ProvideScriptClass<CGuiButton>("CGuiButton");
    ProvideScriptClass<CGuiText>("CGuiText");
    ProvideScriptClass<CGuiProgressBar>("CGuiProgressBar");
    ProvideScriptClass<CGuiCheckbox>("CGuiCheckbox");
    ProvideScriptClass<CGuiSelector>("CGuiSelector");
    ProvideScriptClass<CGuiSlider>("CGuiSlider");
}
