/*
 * Registers prototypes per kind under lower-cased native class names, and also keeps every
 * registered prototype in one list. DestroyClassRegistries deletes what that list holds. The maps
 * and the list are created on the first registration.
 */
#include "game/Prototypes.h"

#include <map>
#include <memory>
#include <vector>

#include "core/StringUtils.h"
#include "ossel/ScriptableClass.h"

namespace {

using TPrototypeMap = std::map<std::string, CScriptableClassWithScript*>;

std::unique_ptr<TPrototypeMap>& PrototypeMap(EPrototypeKind kind) {
    static std::unique_ptr<TPrototypeMap> maps[kPrototypeKindCount];
    // kind indexes the array directly, so it must be below kPrototypeKindCount.
    return maps[static_cast<int>(kind)];
}

std::unique_ptr<std::vector<CScriptableClassWithScript*>>& AllPrototypes() {
    static std::unique_ptr<std::vector<CScriptableClassWithScript*>> list;
    return list;
}

}  // namespace

void RegisterPrototype(EPrototypeKind kind, const std::string& nativeClassName, CScriptableClassWithScript* prototype) {
    auto& map = PrototypeMap(kind);
    if (!map) map = std::make_unique<TPrototypeMap>();
    (*map)[ToLowerCopy(nativeClassName)] = prototype;
    // A second prototype of the same kind and name replaces the first in the map, but both stay in
    // the list, so both are deleted in DestroyClassRegistries.
    auto& all = AllPrototypes();
    if (!all) all = std::make_unique<std::vector<CScriptableClassWithScript*>>();
    all->push_back(prototype);
}

CScriptableClassWithScript* FindPrototype(EPrototypeKind kind, const std::string& nativeClassName) {
    const auto& map = PrototypeMap(kind);
    if (!map) return nullptr;
    auto it = map->find(ToLowerCopy(nativeClassName));
    return it == map->end() ? nullptr : it->second;
}

// False before the first registration and after DestroyClassRegistries.
bool PrototypesRegistered() { return AllPrototypes() && !AllPrototypes()->empty(); }

void DestroyClassRegistries() {
    // The maps are reset first; they only point into prototypes that the list deletes.
    for (int kind = 0; kind < kPrototypeKindCount; ++kind) PrototypeMap(static_cast<EPrototypeKind>(kind)).reset();
    auto& all = AllPrototypes();
    if (!all) return;
    for (CScriptableClassWithScript* prototype : *all) delete prototype;
    all.reset();
}
