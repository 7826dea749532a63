#pragma once

// A hold on a game object for the length of a call that runs scripts: a script may drop every other
// reference meanwhile, or ask for the end of an object that nothing holds, and the object must outlive the
// call. A counted object gets a reference. One that nothing holds yet (a count of 0), which a reference would
// end under its owner as the guard let go, gets the hold that a run of its own script takes
// (CGameClass::StartOfRun): an end asked meanwhile is carried out as the guard goes, and none otherwise.

#include <cstddef>
#include <vector>

#include "game/GameClass.h"

class CKeepAlive {
public:
    explicit CKeepAlive(CGameClass* object) : object_(object), counted_(object && object->GetRefCount() > 0) {
        if (!object_) return;
        if (counted_)
            object_->AddRef();
        else
            object_->StartOfRun();
    }
    ~CKeepAlive() {
        if (!object_) return;
        if (counted_)
            object_->Release();
        else
            object_->EndOfRun();
    }
    CKeepAlive(const CKeepAlive&) = delete;
    CKeepAlive& operator=(const CKeepAlive&) = delete;

private:
    CGameClass* object_;
    bool counted_;
};

// CKeepAlive for a whole list: a reference on each object of `objects` (with the same rule for a count of
// 0), given back when the guard goes. The references are recorded in `store`, storage the caller keeps
// from call to call, which must stay untouched while the guard lives and is left empty.
class CKeepAliveAll {
public:
    template <class T>
    CKeepAliveAll(std::vector<CGameClass*>& store, const std::vector<T*>& objects) : store_(store) {
        store_.clear();
        store_.reserve(objects.size());
        for (T* object : objects) {
            CGameClass* counted = object;
            if (!counted || counted->GetRefCount() <= 0) continue;
            counted->AddRef();
            store_.push_back(counted);
        }
    }
    ~CKeepAliveAll() {
        // A last release runs "OnDestroy"; the store is the caller's alone meanwhile, so indices stay valid.
        for (std::size_t i = 0; i < store_.size(); ++i) store_[i]->Release();
        store_.clear();
    }
    CKeepAliveAll(const CKeepAliveAll&) = delete;
    CKeepAliveAll& operator=(const CKeepAliveAll&) = delete;

private:
    std::vector<CGameClass*>& store_;
};
