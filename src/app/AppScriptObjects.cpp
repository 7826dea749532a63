// The application's script members for menus, script-owned objects, temporary vectors, localised texts and
// the error reports of scripts.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "gui/GuiMenu.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/ValueArrays.h"
#include "sound/ZelmSoundEngine.h"
#include "text/Dialogue.h"
#include "text/NumberString.h"
#include "text/StringWrap.h"
#include "text/TextDB.h"

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// One wide character per byte of the script's text.
std::u16string Widen(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::string StringArgument(intptr_t slot) { return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(slot)); }

template <class List>
auto FindMenu(List& list, const CGuiMenu* menu) {
    return std::find_if(list.begin(), list.end(), [menu](const auto& m) { return m.get() == menu; });
}

}  // namespace

// ---- texts, console, log ---------------------------------------------------------------------------------

bool CApp::CompareStrings(const std::string& a, const std::string& b) { return EqualIgnoringCase(a, b); }

void CApp::WriteConsoleMessage(const std::string& /*text*/) {}

void CApp::Log(const char* text) {
    // The text is the script's, never a format; it goes out as the script holds it, with no copy.
    LogText(text);
}

// ---- temporary vectors ----------------------------------------------------------------------------------

CVector* CApp::GetTempVector() {
    nextTempVector = (nextTempVector + 1) % kTempVectors;
    CVector& v = tempVectors[static_cast<std::size_t>(nextTempVector)];
    // Left as the previous user had it, a vector would carry that script's values into this one.
    v.x = v.y = v.z = 0.0f;
    return &v;
}

CVector* CApp::GetInitTempVector(float x, float y, float z) {
    CVector* v = GetTempVector();
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}

// ---- menus -----------------------------------------------------------------------------------------------

void CApp::RemoveMenu(CGuiMenu* menu) {
    auto it = FindMenu(menus, menu);
    if (it == menus.end()) return;
    // The list owns its menus; one taken out is kept aside rather than destroyed, so that a script can
    // add it again.
    removedMenus.push_back(std::move(*it));
    menus.erase(it);
}

void CApp::PushMenuToFront(CGuiMenu* menu) {
    auto it = FindMenu(menus, menu);
    if (it != menus.end()) std::rotate(it, it + 1, menus.end());
}

CGuiMenu* CApp::GetMenu(const std::string& name) {
    LogPrintf("get menu %s\n", name.c_str());
    for (std::size_t i = 0; i < menus.size(); ++i) {
        CGuiMenu* menu = menus[i].get();
        LogPrintf("menu %i %s\n", static_cast<int>(i), menu->scriptName.c_str());
        if (EqualIgnoringCase(menu->scriptName, name)) {
            LogPrintf("return menu %i %s\n", static_cast<int>(i), menu->scriptName.c_str());
            return menu;
        }
    }
    LogPrintf("return NULL\n");
    return nullptr;
}

CGuiMenu* CApp::FirstEnabledModalMenu() {
    CGuiMenu* firstModal = nullptr;
    for (const auto& menu : menus) {
        if (!menu->modal) continue;
        if (menu->enabled) return menu.get();
        if (firstModal == nullptr) firstModal = menu.get();
    }
    return firstModal;
}

CGuiMenu* CApp::GetMenuByID(std::int32_t id) {
    LogPrintf("get menu by ID:\n");
    for (std::size_t i = 0; i < menus.size(); ++i) {
        CGuiMenu* menu = menus[i].get();
        LogPrintf("menu %i  has it %i\n", static_cast<int>(i), menu->menuID);
        if (menu->menuID == id) return menu;
    }
    LogPrintf("return NULL\n");
    return nullptr;
}

// ---- script-owned objects --------------------------------------------------------------------------------

// Null does nothing in every delete and release: it is also what a script's name of an object that a delete
// or release ended reads, so a second delete is no error.

void CApp::DeleteObject(CScriptableClass* object) {
    if (object == nullptr) return;
    // What app made for the script ends here, found by address before the object is read; the arrays of
    // actors and LNOs give their references back through their release.
    if (TakeHandedObject(object)) {
        delete object;
        return;
    }
    const ossel::CObjectInterface* counted = object;
    if (std::find(handedScriptArrays_.begin(), handedScriptArrays_.end(), counted) != handedScriptArrays_.end())
        return object->GetType() == ossel::CClassStatics<CActorArray>::type ? ReleaseActorArray(object)
                                                                            : ReleaseLNOArray(object);
    // Menus: the application's lists own them. A listed one stays; one taken out is destroyed here; one
    // that no list holds is the script's (its class decides, below).
    if (auto* menu = dynamic_cast<CGuiMenu*>(object); menu != nullptr) {
        if (!(SOFT_CHECK(REPORT_TRIVIAL, FindMenu(menus, menu) == menus.end())
              << "DeleteObject: the object belongs to the application")
                 .Ok())
            return;
        if (auto it = FindMenu(removedMenus, menu); it != removedMenus.end()) {
            const auto doomed = std::move(*it);
            removedMenus.erase(it);
            return;  // destroyed here, out of both lists (or when a call running on it returns)
        }
    }
    // Anything else is ended by whatever holds it (a pool, the sound engine, counted holders) when it is
    // the script's alone, and refused with a report otherwise: the application itself, its vectors, a
    // part of another object.
    object->DeleteByScript();
}

void CApp::HandToScript(CScriptableClass* object) { handedScriptObjects_.push_back(object); }

bool CApp::TakeHandedObject(const CScriptableClass* object) {
    // By address, before the object is read: a script may name one that was ended already.
    auto it = std::find(handedScriptObjects_.begin(), handedScriptObjects_.end(), object);
    if (it == handedScriptObjects_.end()) return false;
    handedScriptObjects_.erase(it);
    return true;
}

void CApp::FreeHandedScriptObjects() {
    // Each leaves its list before it goes. An actor list outlives its game only emptied by the game's end;
    // one whose game is still there (an application that was never the program's) gives its references
    // back through it.
    while (!handedScriptArrays_.empty()) {
        ossel::CObjectInterface* array = handedScriptArrays_.back();
        handedScriptArrays_.pop_back();
        if (IGameWorld* game = GameWorld())
            array->GetType() == ossel::CClassStatics<CActorArray>::type ? game->ReleaseActorArray(array)
                                                                        : game->ReleaseLNOArray(array);
        else
            delete array;
    }
    while (!handedScriptObjects_.empty()) {
        CScriptableClass* object = handedScriptObjects_.back();
        handedScriptObjects_.pop_back();
        delete object;
    }
}

CFloatArray* CApp::CreateFloatArray() {
    auto* array = new CFloatArray();
    HandToScript(array);
    return array;
}

CIntArray* CApp::CreateIntArray() {
    auto* array = new CIntArray();
    HandToScript(array);
    return array;
}

CStringArray* CApp::CreateStringArray() {
    auto* array = new CStringArray();
    HandToScript(array);
    return array;
}

ossel::CObjectInterface* CApp::CreateActorArray() {
    IGameWorld* game = GameWorld();
    ossel::CObjectInterface* array = game != nullptr ? game->CreateActorArray() : nullptr;
    if (array) handedScriptArrays_.push_back(array);
    return array;
}

ossel::CObjectInterface* CApp::CreateLNOArray() {
    IGameWorld* game = GameWorld();
    ossel::CObjectInterface* array = game != nullptr ? game->CreateLNOArray() : nullptr;
    if (array) handedScriptArrays_.push_back(array);
    return array;
}

ossel::CObjectInterface* CApp::CreatePlayerShip() {
    IGameWorld* game = GameWorld();
    return game != nullptr ? game->CreatePlayerShip() : nullptr;
}

void CApp::ReleaseHandedArray(ossel::CObjectInterface* array, const ossel::CType* type,
                              void (IGameWorld::*release)(ossel::CObjectInterface*), const char* member) {
    if (array == nullptr) return;
    // Compared by address before the object is touched: a released array's address is not read through.
    auto it = std::find(handedScriptArrays_.begin(), handedScriptArrays_.end(), array);
    const bool handed = it != handedScriptArrays_.end() && type != nullptr && array->GetType() == type;
    if (!(SOFT_CHECK(REPORT_TRIVIAL, handed) << member << ": not an array that app made and still holds").Ok()) return;
    handedScriptArrays_.erase(it);
    if (IGameWorld* game = GameWorld())
        (game->*release)(array);
    else
        delete array;  // the game's end gave back its references
}

void CApp::ReleaseActorArray(ossel::CObjectInterface* array) {
    ReleaseHandedArray(array, ossel::CClassStatics<CActorArray>::type, &IGameWorld::ReleaseActorArray,
                       "ReleaseActorArray");
}

void CApp::ReleaseLNOArray(ossel::CObjectInterface* array) {
    ReleaseHandedArray(array, ossel::CClassStatics<CLNOArray>::type, &IGameWorld::ReleaseLNOArray, "ReleaseLNOArray");
}

void CApp::ReleaseFloatArray(CFloatArray* array) { ReleaseHandedValueArray(array, "ReleaseFloatArray"); }

void CApp::ReleaseIntArray(CIntArray* array) { ReleaseHandedValueArray(array, "ReleaseIntArray"); }

void CApp::ReleaseStringArray(CStringArray* array) {
    if (array == nullptr) return;
    if (TakeHandedObject(array)) {
        delete array;
        return;
    }
    // The game hands out string arrays that it also keeps; they end through it. Others are refused.
    array->ReleaseByScript("ReleaseStringArray");
}

void CApp::ReleaseHandedValueArray(CScriptableClass* array, const char* member) {
    if (array == nullptr) return;
    if (!(SOFT_CHECK(REPORT_TRIVIAL, TakeHandedObject(array))
          << member << ": not an array that app made and still holds")
             .Ok())
        return;
    delete array;
}

// ---- errors of scripts -----------------------------------------------------------------------------------

void CApp::ErrorCritical(const std::string& text) {
    (SOFT_CHECK_SITE(REPORT_CRITICAL, 0, "0", "viewer\\code\\app", 1485) << "Error from script: " << text).Verify();
}

// ---- localised texts -------------------------------------------------------------------------------------

bool CApp::LocalizedStringExists(const std::string& id) {
    std::lock_guard lock(textLock);
    const char16_t* text = textDb ? textDb->GetText(id.c_str()) : nullptr;
    return text != nullptr && text[0] != u'<';
}

CStringWrap* CApp::GetLocalizedString(int count, const intptr_t* args, ossel::CType* const* types) {
    using ossel::CTypes;
    ossel::CType* const wrapType = ossel::CClassStatics<CStringWrap>::type;
    auto isString = [&](int j) { return types[j] == CTypes::String; };
    auto isValue = [&](int j) {
        return isString(j) || types[j] == CTypes::Integer || types[j] == CTypes::Float || types[j] == wrapType;
    };

    (SOFT_CHECK_SITE(REPORT_TRIVIAL, count % 2 == 1, "0", "app", 6826)
     << "GetLocalizedString - nespravny pocet parametrov, musi ich byt neparny pocet")
        .Verify();
    const bool hasId = count >= 1 && isString(0);
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, hasId, "0", "app", 6830)
     << "GetLocalizedString - prvy parameter musi byt string urcujuci id lokalizovaneho stringu")
        .Verify();
    for (int j = 1; j < count; ++j) {
        char message[128];
        if (j % 2 == 1) {
            std::snprintf(message, sizeof message, "GetLocalizedString - %i. parameter musi byt string", j);
            (SOFT_CHECK_SITE(REPORT_TRIVIAL, isString(j), "0", "app", 6849) << message).Verify();
        } else {
            std::snprintf(message, sizeof message,
                          "GetLocalizedString - %i. parameter musi byt CStringWrap, string, int alebo float", j);
            (SOFT_CHECK_SITE(REPORT_TRIVIAL, isValue(j), "0", "app", 6840) << message).Verify();
        }
    }

    // A pair with a bad name or value is left out, so that names and values stay paired.
    std::vector<std::string> names;
    std::vector<std::u16string> values;
    const int pairs = count >= 1 ? (count - 1) / 2 : 0;
    for (int k = 0; k < pairs; ++k) {
        const int n = 2 * k + 1, v = 2 * k + 2;
        std::u16string value;
        if (isString(v)) {
            value = Widen(StringArgument(args[v]));
        } else if (types[v] == CTypes::Integer) {
            value = CNumberString().FormatInt(ossel::SlotToInt(args[v]));
        } else if (types[v] == CTypes::Float) {
            char text[64];
            std::snprintf(text, sizeof text, "%1.1f", static_cast<double>(ossel::SlotToFloat(args[v])));
            value = Widen(text);
        } else if (types[v] == wrapType) {
            // The call takes the wrapper over, whether or not its pair is used.
            auto* wrap = static_cast<CStringWrap*>(ossel::SlotToPtr<ossel::CObjectInterface>(args[v]));
            if (wrap != nullptr) value = wrap->text;
            CStringWrap::Destroy(wrap);
        } else {
            continue;
        }
        if (!isString(n)) continue;
        names.push_back(StringArgument(args[n]));
        values.push_back(std::move(value));
    }

    std::vector<const char*> namePointers;
    std::vector<const char16_t*> valuePointers;
    for (const std::string& name : names) namePointers.push_back(name.c_str());
    for (const std::u16string& value : values) valuePointers.push_back(value.c_str());
    const std::string id = hasId ? StringArgument(args[0]) : std::string();

    std::lock_guard lock(textLock);
    const char16_t* text = textDb ? textDb->GetText(id.c_str(), static_cast<int>(names.size()),
                                                    names.empty() ? nullptr : namePointers.data(),
                                                    values.empty() ? nullptr : valuePointers.data())
                                  : nullptr;
    return CStringWrap::Create(text != nullptr ? std::u16string(text) : std::u16string());
}

CStringWrap* CApp::GetEmptyString() { return CStringWrap::Create(); }

CDialogue* CApp::GetDialogue(const std::string& id) {
    std::lock_guard lock(textLock);
    return CDialogue::Create(id.c_str(), textDb.get());
}
