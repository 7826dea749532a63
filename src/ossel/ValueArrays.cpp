/*
 * Implements the out-of-line members of the script list classes: bounds-checked reads that log a
 * debug line and return a fallback, removals by index or by text, the room check made before every
 * add, and the registration of each class's script-callable methods. Helpers in the anonymous
 * namespace do the index test, the logged erase and the case-insensitive linear search, so all
 * four classes handle bad indexes and searches the same way. Each DefineScriptInterface lists the
 * class's methods on a CInterfaceDefinition, writes that definition into the class's documentation
 * and links the class to CScriptableClass as its base.
 */
#include "ossel/ValueArrays.h"

#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "ossel/Exceptions.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/Limits.h"

namespace {

// A function-local static, so GetString can hand out a reference that stays valid after it returns
// for any out-of-range index. One object serves every array and every caller.
const std::string& EmptyString() {
    static const std::string empty;
    return empty;
}

// A negative index fails the first test before the cast to size_t is made. For a list of 3, index
// 2 passes while 3 and -1 fail.
template <class T>
bool InRange(const std::vector<T>& items, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

// Removes the element at index; an index outside the list is reported and changes nothing.
template <class T>
void RemoveAt(std::vector<T>& items, std::int32_t index, const char* className) {
    // The size goes into the log line, so a read of index 5 in a 3-item list reports both numbers
    // along with the class name.
    if (!InRange(items, index)) {
        LogPrintf("remove: index %i out of bounds (%i) in %s\n", index, static_cast<int>(items.size()), className);
        return;
    }
    // erase moves the later elements down one place: removing index 1 from [a, b, c] leaves [a,
    // c], and c's index becomes 1.
    items.erase(items.begin() + index);
}

// Walks from index 0, so the first match wins. An empty list or a text with no match gives -1, the
// value RemoveString and AddString test for. Each search costs one StrICmp per element.
std::int32_t FindNoCase(const std::vector<std::string>& strings, const std::string& text) {
    for (std::size_t i = 0; i < strings.size(); ++i)
        if (StrICmp(strings[i], text) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace

// Callers pass the size before the add. A list holding kMaxListElements - 1 items accepts one
// more, and a full one throws before push_back, so the vector never grows past the limit.
void ossel::CheckListRoom(std::size_t size, const char* member) {
    if (size < static_cast<std::size_t>(kMaxListElements)) return;
    throw CScriptRuntimeError(std::string(member) + ": the list holds " + std::to_string(kMaxListElements) +
                              " items, the most a script list may hold");
}

// ---- CIntArray -------------------------------------------------------------------------------------------

std::int32_t CIntArray::GetItem(std::int32_t index) const {
    // A stored -1 and a miss give the same result, so scripts that need to tell them apart compare
    // the index with Size() first.
    if (InRange(items, index)) return items[static_cast<std::size_t>(index)];
    LogPrintf("index %i out of bounds (%i) in CIntArray\n", index, Size());
    return -1;
}

void CIntArray::RemoveItem(std::int32_t index) { RemoveAt(items, index, "CIntArray"); }

void CIntArray::DefineScriptInterface() {
    using namespace ossel;
    // Each Method call names a member as scripts call it, with a description that WriteDocXml puts
    // into the class documentation.
    CInterfaceDefinition<CIntArray> def;
    def.Method("Size", &CIntArray::Size, "kolko cisel ma toto pole");
    def.Method("AddItem", &CIntArray::AddItem, "prida cislo do pola");
    def.Method("GetItem", &CIntArray::GetItem, "vrati int, ak je index mimo vrati -1");
    def.Method("RemoveItem", &CIntArray::RemoveItem, "odstrani prvok so zadanym indexom z pola");
    def.Method("RemoveAllItems", &CIntArray::RemoveAllItems, "");
    def.WriteDocXml(CClassStatics<CIntArray>::documentation);
    // Records CScriptableClass's class index as the base of this class, so the script side accepts
    // a CIntArray wherever the base class is expected.
    SetBaseClassIndex(ClassIndexOf<CIntArray>(), ClassIndexOf<CScriptableClass>());
}

// ---- CFloatArray -----------------------------------------------------------------------------------------

float CFloatArray::GetItem(std::int32_t index) const {
    if (InRange(items, index)) return items[static_cast<std::size_t>(index)];
    LogPrintf("index %i out of bounds (%i) in CFloatArray\n", index, Size());
    return -1.0f;
}

void CFloatArray::RemoveItem(std::int32_t index) { RemoveAt(items, index, "CFloatArray"); }

void CFloatArray::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CFloatArray> def;
    def.Method("Size", &CFloatArray::Size, "kolko cisel ma toto pole");
    def.Method("AddItem", &CFloatArray::AddItem, "prida cislo do pola");
    def.Method("GetItem", &CFloatArray::GetItem, "vrati int, ak je index mimo vrati -1");
    def.Method("RemoveItem", &CFloatArray::RemoveItem, "odstrani prvok so zadanym indexom z pola");
    def.Method("RemoveAllItems", &CFloatArray::RemoveAllItems, "");
    def.WriteDocXml(CClassStatics<CFloatArray>::documentation);
    SetBaseClassIndex(ClassIndexOf<CFloatArray>(), ClassIndexOf<CScriptableClass>());
}

// ---- CStringArray ----------------------------------------------------------------------------------------

const std::string& CStringArray::GetString(std::int32_t index) const {
    if (InRange(strings, index)) return strings[static_cast<std::size_t>(index)];
    LogPrintf("index %i out of bounds (%i) in CStringArray\n", index, Size());
    return EmptyString();
}

std::int32_t CStringArray::GetStringIndex(const std::string& text) const { return FindNoCase(strings, text); }

// Only the first case-insensitive match goes. With ["Ab", "ab"], RemoveString("AB") removes index
// 0 and leaves "ab", because CStringArray allows duplicates.
bool CStringArray::RemoveString(const std::string& text) {
    std::int32_t index = GetStringIndex(text);
    if (index == -1) return false;
    strings.erase(strings.begin() + index);
    return true;
}

void CStringArray::RemoveStringByIndex(std::int32_t index) { RemoveAt(strings, index, "CStringArray"); }

void CStringArray::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CStringArray> def;
    def.Method("Size", &CStringArray::Size, "kolko stringov ma toto pole");
    def.Method("AddString", &CStringArray::AddString,
               "prida string do pola, vrati jeho index. ak tam uz bol, tak nepridava a vrati jeho index");
    def.Method("GetString", &CStringArray::GetString, "vrati string, ak je index mimo vrati prazdny string");
    def.Method("GetStringIndex", &CStringArray::GetStringIndex, "vrati index prveho vyskytu zadaneho stringu");
    def.Method("RemoveString", &CStringArray::RemoveString,
               "odstrani prvy vyskyt zadaneho stringu z pola. vrati true ak tam taky bol");
    def.Method("RemoveStringByIndex", &CStringArray::RemoveStringByIndex, "odstrani string z pola");
    def.Method("RemoveAllStrings", &CStringArray::RemoveAllStrings, "odstrani vsetky stringy");
    def.WriteDocXml(CClassStatics<CStringArray>::documentation);
    SetBaseClassIndex(ClassIndexOf<CStringArray>(), ClassIndexOf<CScriptableClass>());
}

// ---- CUniqueStringArray ----------------------------------------------------------------------------------

std::int32_t CUniqueStringArray::AddString(const std::string& text) {
    // The search runs before the room check, so re-adding a present text to a full list succeeds
    // and returns its index. With ["Foo"], AddString("FOO") returns 0 and leaves the list
    // unchanged, and AddString("Bar") appends and returns 1.
    std::int32_t index = GetStringIndex(text);
    if (index != -1) return index;
    ossel::CheckListRoom(strings.size(), "CUniqueStringArray.AddString");
    strings.push_back(text);
    return Size() - 1;
}

const std::string& CUniqueStringArray::GetString(std::int32_t index) const {
    if (InRange(strings, index)) return strings[static_cast<std::size_t>(index)];
    LogPrintf("index %i out of bounds (%i) in CUniqueStringArray\n", index, Size());
    return EmptyString();
}

std::int32_t CUniqueStringArray::GetStringIndex(const std::string& text) const { return FindNoCase(strings, text); }

bool CUniqueStringArray::RemoveString(const std::string& text) {
    std::int32_t index = GetStringIndex(text);
    if (index == -1) return false;
    strings.erase(strings.begin() + index);
    return true;
}

void CUniqueStringArray::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CUniqueStringArray> def;
    def.Method("Size", &CUniqueStringArray::Size, "kolko stringov ma toto pole");
    def.Method("AddString", &CUniqueStringArray::AddString,
               "prida string do pola, vrati jeho index. ak tam uz bol, tak nepridava a vrati jeho index");
    def.Method("GetString", &CUniqueStringArray::GetString, "vrati string, ak je index mimo vrati prazdny string");
    def.Method("GetStringIndex", &CUniqueStringArray::GetStringIndex, "pohlada string v poli");
    def.Method("RemoveString", &CUniqueStringArray::RemoveString, "odstrani string z pola");
    def.Method("RemoveAllStrings", &CUniqueStringArray::RemoveAllStrings, "odstrani vsetky stringy");
    def.WriteDocXml(CClassStatics<CUniqueStringArray>::documentation);
    SetBaseClassIndex(ClassIndexOf<CUniqueStringArray>(), ClassIndexOf<CScriptableClass>());
}
