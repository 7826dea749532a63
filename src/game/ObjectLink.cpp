/*
 * Keeps one process-wide map from each object to the links naming it. Set moves a link between
 * entries, and ObjectGone drains an object's entry.
 */
#include "game/ObjectLink.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The links naming each object; few per object.
std::unordered_map<CLocatedNamedObject*, std::vector<CObjectLink*>>& Links() {
    // A function-local static, so the map exists the first time any link is set.
    static std::unordered_map<CLocatedNamedObject*, std::vector<CObjectLink*>> links;
    return links;
}

}  // namespace

void CObjectLink::Set(CLocatedNamedObject* object) {
    if (object == object_) return;
    if (object_) {
        auto it = Links().find(object_);
        if (it != Links().end()) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
            // Removing an object's last link drops its entry, so the map holds only objects that
            // have links.
            if (list.empty()) Links().erase(it);
        }
    }
    object_ = object;
    if (object_) Links()[object_].push_back(this);
}

void CObjectLink::ObjectGone(CLocatedNamedObject* object) {
    auto it = Links().find(object);
    if (it == Links().end()) return;
    std::vector<CObjectLink*> list;
    // The list is taken out and the entry erased before the links are nulled.
    list.swap(it->second);
    Links().erase(it);
    for (CObjectLink* link : list) link->object_ = nullptr;
}
