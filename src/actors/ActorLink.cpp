#include "actors/ActorLink.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The links naming each actor. An actor has few (its weapons, the shells aimed at it).
std::unordered_map<CActor*, std::vector<CActorLink*>>& Links() {
    static std::unordered_map<CActor*, std::vector<CActorLink*>> links;
    return links;
}

}  // namespace

void CActorLink::Set(CActor* actor) {
    if (actor == actor_) return;
    if (actor_) {
        auto it = Links().find(actor_);
        if (it != Links().end()) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
            if (list.empty()) Links().erase(it);
        }
    }
    actor_ = actor;
    if (actor_) Links()[actor_].push_back(this);
}

void CActorLink::ActorGone(CActor* actor) {
    auto it = Links().find(actor);
    if (it == Links().end()) return;
    std::vector<CActorLink*> list;
    list.swap(it->second);
    Links().erase(it);
    for (CActorLink* link : list) link->actor_ = nullptr;
}
