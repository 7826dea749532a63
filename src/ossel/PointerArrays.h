#pragma once

// Script lists of game objects that hold counted references: adding takes a reference on the object,
// removing gives it back, so an object cannot die while a list holds it. T needs AddRef() and Release();
// the last Release may run the object's script "OnDestroy" and delete it, and that script may change the
// very list that is releasing it. So an entry always leaves the list before its reference is given back,
// and the list is never walked across a Release.
//
// Removing the first entry costs no move of the rest (CHeadVector): a list emptied one RemoveAt(0) at a
// time (as an owner's teardown does, so that each release still sees the entries after it) is linear.
//
// Everything here is a template: the item classes (CActor, CLocatedNamedObject) belong to the game
// subsystems, and the code is instantiated where those classes are complete.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Check.h"
#include "core/HeadVector.h"
#include "core/LogFile.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/ScriptableClass.h"
#include "ossel/ValueArrays.h"

template <class T>
class CPointerArrayForScript {
public:
    CPointerArrayForScript() = default;
    // Gives no references back: an owner calls Clear before it deletes the list.
    virtual ~CPointerArrayForScript() = default;
    CPointerArrayForScript(const CPointerArrayForScript&) = delete;
    CPointerArrayForScript& operator=(const CPointerArrayForScript&) = delete;

    // A null item is reported and not stored; a full list refuses with a script error.
    virtual void Add(T* newItem) {
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, newItem, "newItem", "app", 631) << "Array: adding item which is NULL")
                 .Ok())
            return;
        // An object whose end has begun (a script adding it from its own "OnDestroy") joins no list.
        if constexpr (requires { newItem->RefusedWhenGone("AddItem"); }) {
            if (newItem->Destroying() && newItem->RefusedWhenGone("AddItem")) return;
        }
        ossel::CheckListRoom(items.size(), "AddItem");
        items.push_back(newItem);
        newItem->AddRef();
    }

    // The first entry equal to item, if any.
    virtual void Remove(T* item) {
        std::int32_t index = GetItemIndex(item);
        if (index != -1) Take(index)->Release();
    }

    // An index outside the list is reported and changes nothing.
    virtual void RemoveAt(std::int32_t index) {
        if (!InRange(index)) {
            LogPrintf("remove: index %i out of bounds (%i) in CPointerArray\n", index, Size());
            return;
        }
        Take(index)->Release();
    }

    // Releases every entry in index order. Entries that an OnDestroy adds meanwhile stay in the list.
    void Clear() {
        CHeadVector<T*> released;
        released.swap(items);
        for (T* item : released) item->Release();
    }

    std::int32_t Size() const { return static_cast<std::int32_t>(items.size()); }

    T* GetItem(std::int32_t index) const {
        if (InRange(index)) return items[static_cast<std::size_t>(index)];
        LogPrintf("index %i out of bounds (%i) in CPointerArray\n", index, Size());
        return nullptr;
    }

    std::int32_t GetItemIndex(T* item) const {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == item) return static_cast<std::int32_t>(i);
        return -1;
    }

protected:
    bool InRange(std::int32_t index) const { return index >= 0 && static_cast<std::size_t>(index) < items.size(); }

    T* Take(std::int32_t index) {
        T* item = items[static_cast<std::size_t>(index)];
        items.erase(items.begin() + index);
        return item;
    }

    CHeadVector<T*> items;
};

namespace ossel {

// The five lookups and changes every pointer list offers scripts: Size, AddItem, GetItem, GetItemIndex,
// RemoveItem, with their documentation texts.
template <class A, class T>
void DefinePointerArrayCommonMembers(CInterfaceDefinition<A>& def, const char* const* docs) {
    using Base = CPointerArrayForScript<T>;
    def.Method("Size", &Base::Size, docs[0]);
    def.Method("AddItem", &Base::Add, docs[1]);
    def.Method("GetItem", &Base::GetItem, docs[2]);
    def.Method("GetItemIndex", &Base::GetItemIndex, docs[3]);
    def.Method("RemoveItem", &Base::RemoveAt, docs[4]);
}

// The seven script members of a pointer list class A (a CScriptableClass and a CPointerArrayForScript<T>),
// with their documentation texts in member order: Size, AddItem, GetItem, GetItemIndex, RemoveItem,
// Remove, Clear.
template <class A, class T>
void DefinePointerArrayMembers(CInterfaceDefinition<A>& def, const char* const (&docs)[7]) {
    using Base = CPointerArrayForScript<T>;
    DefinePointerArrayCommonMembers<A, T>(def, docs);
    def.Method("Remove", &Base::Remove, docs[5]);
    def.Method("Clear", &Base::Clear, docs[6]);
}

// The six-member form, for lists that offer no removal by object: Size, AddItem, GetItem, GetItemIndex,
// RemoveItem, Clear.
template <class A, class T>
void DefinePointerArrayMembers(CInterfaceDefinition<A>& def, const char* const (&docs)[6]) {
    using Base = CPointerArrayForScript<T>;
    DefinePointerArrayCommonMembers<A, T>(def, docs);
    def.Method("Clear", &Base::Clear, docs[5]);
}

}  // namespace ossel

class CActor;
class CLocatedNamedObject;

// The two lists of the game's item classes. Each destructor is defined where its item class is complete,
// beside DefineScriptInterface: it is the class's key function, so the list's virtual members, which
// reach into the item, are compiled there only, and a source that merely names a list (through this
// header) compiles without the item class.
class CActorArray : public CScriptableClass, public CPointerArrayForScript<CActor> {
    OSSEL_SCRIPT_CLASS(CActorArray)

public:
    ~CActorArray() override;
};

class CLNOArray : public CScriptableClass, public CPointerArrayForScript<CLocatedNamedObject> {
    OSSEL_SCRIPT_CLASS(CLNOArray)

public:
    ~CLNOArray() override;
};

namespace ossel {

// The definition functions' bodies. They are templates so that they compile where the item classes are
// complete; the game subsystem's CActorArray::DefineScriptInterface calls DefineActorArrayInterface(), and
// CLNOArray's calls DefineLNOArrayInterface().
template <class A = CActorArray, class T = CActor>
void DefineActorArrayInterface() {
    CInterfaceDefinition<A> def;
    DefinePointerArrayMembers<A, T>(def, {"", "", "", "", "odstrani objekt na danej pozicii", "odstrani objekt z pola",
                                          "odstrani vsetky objekty z pola"});
    def.WriteDocXml(CClassStatics<A>::documentation);
    SetBaseClassIndex(ClassIndexOf<A>(), ClassIndexOf<CScriptableClass>());
}

template <class A = CLNOArray, class T = CLocatedNamedObject>
void DefineLNOArrayInterface() {
    CInterfaceDefinition<A> def;
    DefinePointerArrayMembers<A, T>(def,
                                    {"", "", "", "", "", "odstrani objekt z pola", "odstrani vsetky objekty z pola"});
    def.WriteDocXml(CClassStatics<A>::documentation);
    SetBaseClassIndex(ClassIndexOf<A>(), ClassIndexOf<CScriptableClass>());
}

}  // namespace ossel
