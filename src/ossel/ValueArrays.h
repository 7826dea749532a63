#pragma once

// Growable lists of values for scripts (the language's own arrays have a fixed size). Scripts get them
// from the application object and hand them back to be deleted; there is no collection of these objects.
// Elements stay in insertion order; removing one moves the later ones down.
//
// Reads outside the list give a debug line and a fallback (-1, -1.0, the empty string); removals outside
// it give a debug line and change nothing. Adding to a list that holds kMaxListElements items is a script
// error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ossel/ScriptableClass.h"

namespace ossel {
// Refuses to add to a script list that already holds kMaxListElements items, with a script error naming
// the limit and `member` (the script's name of the call, "CFloatArray.AddItem").
void CheckListRoom(std::size_t size, const char* member);
}  // namespace ossel

class CIntArray : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CIntArray)

public:
    std::int32_t Size() const { return static_cast<std::int32_t>(items.size()); }
    void AddItem(std::int32_t value) {
        ossel::CheckListRoom(items.size(), "CIntArray.AddItem");
        items.push_back(value);
    }
    std::int32_t GetItem(std::int32_t index) const;
    void RemoveItem(std::int32_t index);
    void RemoveAllItems() { items.clear(); }

    std::vector<std::int32_t> items;
};

class CFloatArray : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CFloatArray)

public:
    std::int32_t Size() const { return static_cast<std::int32_t>(items.size()); }
    void AddItem(float value) {
        ossel::CheckListRoom(items.size(), "CFloatArray.AddItem");
        items.push_back(value);
    }
    float GetItem(std::int32_t index) const;
    void RemoveItem(std::int32_t index);
    void RemoveAllItems() { items.clear(); }

    std::vector<float> items;
};

// Strings compare without regard to the case of A..Z (other bytes as they are); searches give the first
// match in index order.
class CStringArray : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CStringArray)

public:
    std::int32_t Size() const { return static_cast<std::int32_t>(strings.size()); }
    // Appends, also when an equal text is present.
    void AddString(const std::string& text) {
        ossel::CheckListRoom(strings.size(), "CStringArray.AddString");
        strings.push_back(text);
    }
    // The stored element (valid until the array changes); one shared empty string outside the list.
    const std::string& GetString(std::int32_t index) const;
    std::int32_t GetStringIndex(const std::string& text) const;
    bool RemoveString(const std::string& text);
    void RemoveStringByIndex(std::int32_t index);
    void RemoveAllStrings() { strings.clear(); }

    // A script's delete of an array that app did not make, through DeleteObject or ReleaseStringArray
    // (`member`, which the refusal names): refused, unless its maker ends it (the game's mission lists).
    virtual void ReleaseByScript(const char* member) { RefuseScriptDelete(member); }
    void DeleteByScript() override { ReleaseByScript("DeleteObject"); }

    std::vector<std::string> strings;
};

// No two elements are equal by the case rule above.
class CUniqueStringArray : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CUniqueStringArray)

public:
    std::int32_t Size() const { return static_cast<std::int32_t>(strings.size()); }
    // The index of the equal element when there is one (its spelling stays), else appends.
    std::int32_t AddString(const std::string& text);
    const std::string& GetString(std::int32_t index) const;
    std::int32_t GetStringIndex(const std::string& text) const;
    bool RemoveString(const std::string& text);
    void RemoveAllStrings() { strings.clear(); }

    std::vector<std::string> strings;
};
