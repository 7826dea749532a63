#pragma once

// The native classes scripts can see, in the one fixed order that also fixes their class indexes (the string
// class, made with the basic types, is index 0; these follow from 1), and the way each subsystem hands in the
// definition functions of its classes.
//
// Every class of the list takes its place whether or not its subsystem is linked in: it always gets its class
// record, its type object and its base link, so indexes and ancestry never depend on which subsystems a
// program contains. A subsystem supplies the members by providing the class before RegisterScriptClasses runs:
//
//     ossel::ProvideScriptClass<CActor>("CActor");   // CActor::DefineScriptInterface and a typed type object
//
// A class nobody provides registers its name and base only (no members, empty documentation).
//
// All listed classes live in the global namespace.

#include "ossel/TypeObject.h"

// The registration list: class, then its script base (its nearest registered native base class). One line
// per class, in registration order; everything else (the row table, the forward declarations) derives from it.
// clang-format off
#define OSSEL_SCRIPT_CLASS_LIST(X)                              \
    X(CScriptableClass, nullptr)                                \
    X(CScriptableClassWithScript, "CScriptableClass")           \
    X(CXboxGamepadInput, "CScriptableClass")                    \
    X(CScriptMath, "CScriptableClass")                          \
    X(CVector, "CScriptableClass")                              \
    X(CApp, "CScriptableClass")                                 \
    X(CGame, "CScriptableClass")                                \
    X(CLocatedNamedObject, "CGameClass")                        \
    X(CNavPoint, "CLocatedNamedObject")                         \
    X(CGameClass, "CScriptableClassWithScript")                 \
    X(CActor, "CLocatedNamedObject")                            \
    X(CBeamActor, "CActor")                                     \
    X(CActorSimple, "CActor")                                   \
    X(CActorWithInventory, "CActor")                            \
    X(CActorSpawner, "CActorSimple")                            \
    X(CTerrainActor, "CActor")                                  \
    X(CWeapon, "CLocatedNamedObject")                           \
    X(CController, "CGameClass")                                \
    X(CModifier, "CGameClass")                                  \
    X(CAIController, "CController")                             \
    X(CAIControllerFixed, "CAIController")                      \
    X(CProjectile, "CActor")                                    \
    X(CProjectileBasic, "CProjectile")                          \
    X(CIsland, "CActor")                                        \
    X(CWaver, "CActor")                                         \
    X(CPickup, "CActor")                                        \
    X(CPlayer, "CActorWithInventory")                           \
    X(CAITarget, "CScriptableClass")                            \
    X(CGuiCreator, "CScriptableClass")                          \
    X(CGuiObject, "CScriptableClass")                           \
    X(CGuiRadar, "CGuiObject")                                  \
    X(CGuiMenu, "CGuiObject")                                   \
    X(CGuiButton, "CGuiObject")                                 \
    X(CGuiText, "CGuiButton")                                   \
    X(CGuiProgressBar, "CGuiObject")                            \
    X(CGuiCheckbox, "CGuiButton")                               \
    X(CGuiSelector, "CGuiButton")                               \
    X(CGuiSlider, "CGuiButton")                                 \
    X(CAIModule, "CScriptableClassWithScript")                  \
    X(CAIModuleFollowFixed, "CAIModule")                        \
    X(CAIModuleAttackFixed, "CAIModule")                        \
    X(CAIModuleGotoFixed, "CAIModule")                          \
    X(CVolume, "CActor")                                        \
    X(CTriggerRect, "CRectangleVolume")                         \
    X(CTrigger, "CTriggerRect")                                 \
    X(CVortex, "CVolume")                                       \
    X(CStream, "CVolume")                                       \
    X(CBuildingTarget, "CActor")                                \
    X(CRectangleVolume, "CVolume")                              \
    X(CRectVolumeWithCollision, "CRectangleVolume")             \
    X(CBlockVolume, "CRectVolumeWithCollision")                 \
    X(CAIBlockVolume, "CRectVolumeWithCollision")               \
    X(CStringWrap, "CScriptableClass")                          \
    X(CDialogueSentence, "CScriptableClass")                    \
    X(CDialogue, "CScriptableClass")                            \
    X(CInventory, "CScriptableClass")                           \
    X(CInventoryItem, "CGameClass")                             \
    X(CPlayerShip, "CScriptableClass")                          \
    X(CUniqueStringArray, "CScriptableClass")                   \
    X(CStringArray, "CScriptableClass")                         \
    X(CIntArray, "CScriptableClass")                            \
    X(CFloatArray, "CScriptableClass")                          \
    X(CLNOArray, "CScriptableClass")                            \
    X(CTargetArray, "CScriptableClass")                         \
    X(CWeaponArray, "CScriptableClass")                         \
    X(CActorArray, "CScriptableClass")                          \
    X(CSoundCueDestroyCallback, "CScriptableClass")             \
    X(ZelmSoundEngine, "CScriptableClass")                      \
    X(CScriptRand, "CScriptableClass")                          \
    X(CGridIterator, "CScriptableClass")                        \
    X(CLBItem, "CScriptableClass")                              \
    X(CGameInput, "CScriptableClass")                           \
    X(CGameInput_Keyboard, "CGameInput")
// clang-format on

#define OSSEL_DECLARE_SCRIPT_CLASS(Class, Base) class Class;
OSSEL_SCRIPT_CLASS_LIST(OSSEL_DECLARE_SCRIPT_CLASS)
#undef OSSEL_DECLARE_SCRIPT_CLASS

namespace ossel {

inline constexpr int kScriptClassCount = 73;

using DefineFunction = void (*)();
using TypeFactory = CType* (*)(const char* name);

// One row of the registration list, with the class's static data (ossel::CClassStatics<X>) that the
// registration fills.
struct TScriptClassRow {
    const char* name;
    const char* baseName;  // null for the root
    int* classIndex;
    CType** type;
    CPropertyTable* properties;
    CMethodTable* methods;
    std::string* documentation;
};

// The 73 rows, in registration order.
const TScriptClassRow* GetScriptClassRows();
// The row of that exact name; null when the list has none.
const TScriptClassRow* FindScriptClassRow(const char* name);

// Supplies the definition function of a listed class and, optionally, the factory of its type object (null
// keeps the factory the class has: the typed one for the classes of this library, else the one whose type
// object checks the class through the registry). Must run before RegisterScriptClasses; a later call, an
// unlisted name, or a statics pointer that is not the row's (the name given for another class) throws
// CScriptInternalError. Providing a class again replaces the earlier definition function.
void SetScriptClassProvider(const char* name, const int* classIndexOfStatics, DefineFunction define,
                            TypeFactory factory);

// X::DefineScriptInterface with a CTypeObjectImpl<X> as type object. X must be complete here.
template <class X>
void ProvideScriptClass(const char* name) {
    SetScriptClassProvider(name, &CClassStatics<X>::classIndex, &X::DefineScriptInterface, &CreateTypeObject<X>);
}

// Only the definition function (X may be incomplete here).
template <class X>
void ProvideScriptClassDefinition(const char* name, DefineFunction define) {
    SetScriptClassProvider(name, &CClassStatics<X>::classIndex, define, nullptr);
}

// Registers the 73 classes: records and type objects of all of them first, then their base links, then their
// definition functions in list order (a definition may name any listed class, including ones listed after it).
// Needs the basic types (the string class as the only registered class) and runs once; a second call does
// nothing. An exception from a definition function leaves it with the records made so far in place.
// Throws CScriptInternalError when a definition function records a base other than the list's.
void RegisterScriptClasses();

// True once RegisterScriptClasses has started.
bool ScriptClassesRegistered();

// Undoes the registration: the member bindings are deleted, the registry emptied and every listed class (and
// the string class) forgets its index and type object, so that a later start-up provides and registers the
// classes afresh. The bindings and the type indexes point at type objects, which die with the type table
// (DestroyDerivedTypes); this must run with it. The provided definition functions stay.
void UnregisterScriptClasses();

}  // namespace ossel
