#pragma once

// Storage of the text objects that scripts hold. The objects are never given back to the allocator: a
// released object is emptied and kept for reuse, so a native pointer that outlived it still names a valid
// object of the same class and a second release does nothing. Releasing retires the object's handle, so
// every script variable that named it reads NULL from then on, and the object takes a new handle when it is
// handed out again: an old variable never reaches the new owner's object.
//
// T declares `friend class CScriptObjectPool<T>`, a private default constructor and destructor, a flag
// `alive_` and a `Clear()` that empties it. The pool lives until the program ends.

#include <memory>
#include <mutex>
#include <vector>

template <class T>
class CScriptObjectPool {
public:
    static CScriptObjectPool& Instance() {
        // Never destroyed: objects may be released by other objects' destructors during exit.
        static CScriptObjectPool* pool = new CScriptObjectPool;
        return *pool;
    }

    T* Acquire() {
        std::lock_guard<std::mutex> lock(mutex_);
        T* object;
        if (!free_.empty()) {
            object = free_.back();
            free_.pop_back();
        } else {
            all_.push_back(new T());
            object = all_.back();
        }
        object->alive_ = true;
        return object;
    }

    // Empties a live object and keeps it for reuse; nothing for null or an object already released.
    void Release(T* object) {
        if (object == nullptr) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!object->alive_) return;
            object->alive_ = false;
        }
        object->RetireHandle();
        // Clearing may release other pooled objects (a sentence its message), so it runs without the lock.
        object->Clear();
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(object);
    }

    std::size_t LiveCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return all_.size() - free_.size();
    }

private:
    CScriptObjectPool() = default;

    std::mutex mutex_;
    std::vector<T*> all_;
    std::vector<T*> free_;
};
