// The script interfaces of the GUI classes: members in registration order with their documentation texts,
// all in the section "Members"; each class's script base is its native base.

#include "gui/GuiScriptClasses.h"

#include "gui/GuiCreator.h"
#include "gui/GuiMenu.h"
#include "gui/GuiValueControls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/RegisterClasses.h"
#include "text/StringWrap.h"

using namespace ossel;

namespace {

// A member function of X or of one of its bases, bound with the parameter and result types it declares.
template <class X, class B, class R, class... A>
void Method(CInterfaceDefinition<X>& def, const char* name, R (B::*method)(A...), const char* doc) {
    def.AddMethod(new interface_method_implN<X, R, A...>(name, method), doc);
}

template <class X, class T>
void Property(CInterfaceDefinition<X>& def, const char* name, T X::*field, const char* doc) {
    def.AddProperty(new interface_property_impl<X, T>(name, field), doc);
}

template <class X, class Base>
void Finish(CInterfaceDefinition<X>& def) {
    def.WriteDocXml(CClassStatics<X>::documentation);
    SetBaseClassIndex(ClassIndexOf<X>(), ClassIndexOf<Base>());
}

}  // namespace

void CGuiCreator::DefineScriptInterface() {
    CInterfaceDefinition<CGuiCreator> def(kDefaultSection);
    Method(def, "CreateMenu", &CGuiCreator::CreateMenu, "");
    Method(def, "CreateButton", &CGuiCreator::CreateButton, "");
    Method(def, "CreateText", &CGuiCreator::CreateText, "");
    Method(def, "CreateFrame", &CGuiCreator::CreateFrame, "");
    Method(def, "CreateRadar", &CGuiCreator::CreateRadar, "");
    Method(def, "CreateProgressBar", &CGuiCreator::CreateProgressBar, "");
    Method(def, "CreateCheckbox", &CGuiCreator::CreateCheckbox, "");
    Method(def, "CreateSelector", &CGuiCreator::CreateSelector, "");
    Method(def, "CreateSlider", &CGuiCreator::CreateSlider, "");
    Finish<CGuiCreator, CScriptableClass>(def);
}

void CGuiObject::DefineScriptInterface() {
    using X = CGuiObject;
    CInterfaceDefinition<X> def(kDefaultSection);
    Property(def, "resolutionScale", &X::resolutionScale, "");
    Property(def, "isHighlightRoot", &X::isHighlightRoot, "ci je to rootom highlightu");
    Property(def, "canGetFocus", &X::canGetFocus, "");
    Method(def, "DeleteGuiObject", &X::DeleteGuiObject, "na konci frejmu sa zmaze");
    Method(def, "AddChild", &X::AddChild, "");
    Method(def, "SetPosition", &X::SetPosition, "");
    Method(def, "SetSize", &X::SetSize, "");
    Method(def, "SetPositionInPixels", &X::SetPositionInPixels, "");
    Method(def, "SetSizeInPixels", &X::SetSizeInPixels, "");
    Method(def, "SetTextureOffset", &X::SetTextureOffset, "offset zaciatku vyseku textury ktory pouzivame");
    Method(def, "GetPosX", &X::GetPosX, "absolutna x-ova pozicia laveho horneho rohu na obrazovke");
    Method(def, "GetPosY", &X::GetPosY, "absolutna y-ova pozicia laveho horneho rohu na obrazovke");
    Method(def, "GetPosXInPixels", &X::GetPosXInPixels, "absolutna x-ova pozicia laveho horneho rohu na obrazovke");
    Method(def, "GetPosYInPixels", &X::GetPosYInPixels, "absolutna y-ova pozicia laveho horneho rohu na obrazovke");
    Method(def, "GetSizeX", &X::GetSizeX, "sirka");
    Method(def, "GetSizeY", &X::GetSizeY, "vyska");
    Method(def, "GetSizeXInPixels", &X::GetSizeXInPixels, "sirka v pixeloch");
    Method(def, "GetSizeYInPixels", &X::GetSizeYInPixels, "vyska v pixeloch");
    Method(def, "GetBottom", &X::GetBottom, "absolutna pozicia spodneho okraja na obrazovke");
    Method(def, "GetBottomInPixels", &X::GetBottomInPixels, "");
    Method(def, "GetRight", &X::GetRight, "absolutna pozicia praveho na obrazovke");
    Method(def, "GetRightInPixels", &X::GetRightInPixels, "");
    Property(def, "color", &X::color, "");
    Property(def, "borderColor", &X::borderColor, "");
    Method(def, "SetName", &X::SetName, "");
    Method(def, "GetName", &X::GetName, "");
    Method(def, "SetBackgroundTexture", &X::SetBackgroundTexture, "vrati false ak textura neexistuje");
    Method(def, "SetBackgroundTextureW", &X::SetBackgroundTextureW,
           "parameter je CStringWrap, vrati false ak textura neexistuje");
    Method(def, "GetBackgroundTexture", &X::GetBackgroundTexture, "vrati nazov textury");
    Method(def, "SetTileableTextures", &X::SetTileableTextures, "");
    Method(def, "SetMydloTextures", &X::SetMydloTextures, "");
    Method(def, "SetFocusTexture", &X::SetFocusTexture, "texture ktora sa zobrazi ked je focusnuty objekt");
    Property(def, "clipTexture", &X::clipTexture,
             "ak je true, tak sa textura neskaluje a co presahuje rozmery gui objektu tak sa odsekne");
    Property(def, "userData", &X::userData, "hodi sa na identifikovanie butonu a pod..");
    Method(def, "SetMenuAlpha", &X::SetMenuAlpha, "nastavi menu aplha bez fejdu");
    Method(def, "GetMenuAlpha", &X::GetMenuAlpha, "");
    Property(def, "menuColor", &X::menuColor, "");
    Property(def, "fadeSpeed", &X::fadeSpeed, "rychlost fadovania");
    Method(def, "Fade", &X::Fade, "menu object sa odfaduje do pozadovanej alfy rychlostou fadeSpeed");
    Property(def, "name", &X::name, "");
    Property(def, "enabled", &X::enabled, "");
    Property(def, "multiplyByBackgroundTexture", &X::multiplyByBackgroundTexture,
             "multiply blend mod background textury");
    Property(def, "rotation", &X::rotation, "rotacia - zatial funguje pre jednoduchu texturu.");
    Method(def, "GetChild", &X::GetChild, "");
    Method(def, "GetNumChildren", &X::GetNumChildren, "");
    Method(def, "RemoveAllChildren", &X::RemoveAllChildren, "");
    Method(def, "Remove", &X::Remove, "POZOR!!! UNSAFE");
    Property(def, "hidden", &X::hidden, "ci sa gui objekt renderuje");
    Finish<X, CScriptableClass>(def);
}

void CGuiButton::DefineScriptInterface() {
    using X = CGuiButton;
    CInterfaceDefinition<X> def(kDefaultSection);
    Method(def, "SetText", &X::SetText, "");
    Method(def, "ContainsText", &X::ContainsText, "");
    Method(def, "SetFont", &X::SetFont, "nastavi font podla daneho id");
    Property(def, "verticalAlign", &X::verticalAlign, "");
    Property(def, "horizontalAlign", &X::horizontalAlign, "");
    Property(def, "blurColor", &X::blurColor, "farba textu ktory nieje focusnuty, default cierna");
    Property(def, "focusColor", &X::focusColor, "farba textu ktory je focusnuty, default biela");
    Property(def, "glow", &X::glow, "ci ma button glow");
    Method(def, "Disable", &X::Disable, "disabluje button");
    Method(def, "Enable", &X::Enable, "Enabluje button");
    Finish<X, CGuiObject>(def);
}

void CGuiText::DefineScriptInterface() {
    CInterfaceDefinition<CGuiText> def(kDefaultSection);
    Finish<CGuiText, CGuiButton>(def);
}

void CGuiCheckbox::DefineScriptInterface() {
    CInterfaceDefinition<CGuiCheckbox> def(kDefaultSection);
    Property(def, "checked", &CGuiCheckbox::checked, "");
    Finish<CGuiCheckbox, CGuiButton>(def);
}

void CGuiProgressBar::DefineScriptInterface() {
    using X = CGuiProgressBar;
    CInterfaceDefinition<X> def(kDefaultSection);
    Method(def, "SetProgress", &X::SetProgress, "");
    Method(def, "SetDirectionUp", &X::SetDirectionUp, "");
    Method(def, "SetDirectionDown", &X::SetDirectionDown, "");
    Method(def, "SetDirectionLeft", &X::SetDirectionLeft, "");
    Method(def, "SetDirectionRight", &X::SetDirectionRight, "");
    Finish<X, CGuiObject>(def);
}

// The menu, the value controls and the radar have no members here yet; they are provided so that their
// objects carry their own type objects and their script bases are recorded.
void CGuiMenu::DefineScriptInterface() {
    CInterfaceDefinition<CGuiMenu> def(kDefaultSection);
    Finish<CGuiMenu, CGuiObject>(def);
}

void CGuiRadar::DefineScriptInterface() {
    CInterfaceDefinition<CGuiRadar> def(kDefaultSection);
    Finish<CGuiRadar, CGuiObject>(def);
}

void CGuiSelector::DefineScriptInterface() {
    CInterfaceDefinition<CGuiSelector> def(kDefaultSection);
    Finish<CGuiSelector, CGuiButton>(def);
}

void CGuiSlider::DefineScriptInterface() {
    CInterfaceDefinition<CGuiSlider> def(kDefaultSection);
    Finish<CGuiSlider, CGuiButton>(def);
}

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
