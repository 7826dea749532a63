#pragma once

// A reference held on a game object for the length of a call that runs scripts: a script may drop every
// other reference meanwhile, and the object must outlive the call. An object that nothing holds yet (a
// count of 0) is left alone, since the guard's release would delete it under its owner.

#include "game/GameClass.h"

class CKeepAlive {
public:
    explicit CKeepAlive(CGameClass* object) : object_(object && object->GetRefCount() > 0 ? object : nullptr) {
        if (object_) object_->AddRef();
    }
    ~CKeepAlive() {
        if (object_) object_->Release();
    }
    CKeepAlive(const CKeepAlive&) = delete;
    CKeepAlive& operator=(const CKeepAlive&) = delete;

private:
    CGameClass* object_;
};
