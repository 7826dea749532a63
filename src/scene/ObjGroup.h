#pragma once

// A pool of owned objects addressed by small handles (indices) instead of pointers: materials,
// shaders, named cameras and lights. Handles never move, so holders can keep them across frames;
// freed slots are reused last-freed-first before the table grows.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/LogFile.h"
#include "core/StringUtils.h"

// Counting strategy: one reference count per slot, kept as long as the slot table.
class CObjGroupRefCountStrategy {
protected:
    static constexpr bool kCounting = true;
    std::vector<std::uint32_t> refs;
};

// Void strategy: nothing is counted; objects live until DeleteAll or the group's destructor.
class CObjGroupRefCountStrategyVoid {
protected:
    static constexpr bool kCounting = false;
};

namespace scene_detail {
// Shaders answer their name through a getter; materials, cameras and lights keep a name field.
template <class T>
const std::string& ObjName(const T& obj) {
    if constexpr (requires { obj.GetName(); })
        return obj.GetName();
    else
        return obj.name;
}
}  // namespace scene_detail

template <class T, class Strategy = CObjGroupRefCountStrategy>
class CObjGroup : public Strategy {
public:
    static constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

    CObjGroup() = default;
    CObjGroup(const CObjGroup&) = delete;
    CObjGroup& operator=(const CObjGroup&) = delete;
    virtual ~CObjGroup() { DeleteObjects(); }

    // Takes ownership of obj. The most recently freed slot is reused first.
    std::uint32_t Add(T* obj) {
        ++liveCount;
        if (freeIndices.empty()) {
            objs.push_back(obj);
            if constexpr (Strategy::kCounting) this->refs.push_back(1);
            count = static_cast<std::uint32_t>(objs.size());
            return count - 1;
        }
        std::uint32_t index = freeIndices.back();
        freeIndices.pop_back();
        objs[index] = obj;
        if constexpr (Strategy::kCounting) this->refs[index] += 1;
        return index;
    }

    T* Get(std::uint32_t index) const { return index < objs.size() ? objs[index] : nullptr; }

    T* GetAddRef(std::uint32_t index) {
        T* obj = Get(index);
        if constexpr (Strategy::kCounting)
            if (obj) this->refs[index] += 1;
        return obj;
    }

    // Raises the count of the found slot: the caller owns a reference it must Release.
    T* FindByName(const std::string& name) {
        std::uint32_t index = FindIndex(name);
        if (index == kNotFound) return nullptr;
        return GetAddRef(index);
    }

    std::uint32_t FindIndex(const std::string& name) const {
        for (std::uint32_t i = 0; i < objs.size(); ++i)
            if (objs[i] && scene_detail::ObjName(*objs[i]) == name) return i;
        return kNotFound;
    }

    // Lower-cases the caller's string in place and compares it with the stored names as they are,
    // so a stored name with capitals is never found this way. Callers rely on getting the
    // lower-cased string back.
    std::uint32_t FindIndexNoCase(std::string& name) const {
        StrToLower(name);
        return FindIndex(name);
    }

    // Gives one reference back. The handle reads 0 afterwards whenever the slot was occupied, so a
    // stale handle names object 0 rather than a freed slot. True when the object was deleted.
    bool Release(std::uint32_t& handle) {
        if (handle >= objs.size() || !objs[handle]) return false;
        if constexpr (Strategy::kCounting) {
            auto& ref = this->refs[handle];
            if (static_cast<std::int32_t>(ref) > 0) {
                --ref;
                if (static_cast<std::int32_t>(ref) > 0) {
                    handle = 0;
                    return false;
                }
            }
            ref = 0;
            T* obj = objs[handle];
            objs[handle] = nullptr;
            delete obj;
            freeIndices.push_back(handle);
            --liveCount;
            handle = 0;
            return true;
        } else {
            handle = 0;
            return false;
        }
    }

    bool ReleaseObject(T* obj) {
        if (!obj) return false;
        for (std::uint32_t i = 0; i < objs.size(); ++i) {
            if (objs[i] == obj) {
                std::uint32_t handle = i;
                return Release(handle);
            }
        }
        return false;
    }

    void DeleteAll() {
        DeleteObjects();
        objs.clear();
        freeIndices.clear();
        if constexpr (Strategy::kCounting) this->refs.clear();
        count = 0;
        liveCount = 0;
    }

    bool IsEmpty() const { return liveCount == 0; }
    std::uint32_t GetCount() const { return count; }
    std::int32_t GetLiveCount() const { return liveCount; }

    void First() {
        cursor = 0;
        for (std::uint32_t i = 0; i < objs.size(); ++i) {
            if (objs[i]) {
                cursor = i;
                return;
            }
        }
    }

    bool Next() {
        for (std::uint32_t i = cursor + 1; i < objs.size(); ++i) {
            if (objs[i]) {
                cursor = i;
                return true;
            }
        }
        cursor = objs.empty() ? 0 : static_cast<std::uint32_t>(objs.size() - 1);
        return false;
    }

    T* Current() const { return Get(cursor); }

    T* CurrentAddRef() { return GetAddRef(cursor); }

    std::uint32_t GetCursor() const { return cursor; }

    void Dump() const {
        for (std::uint32_t i = 0; i < objs.size(); ++i)
            if (objs[i]) LogPrintf(" %i - '%s'\n", static_cast<int>(i), scene_detail::ObjName(*objs[i]).c_str());
    }

    // Slot table, read by code that walks a group directly (the light list dump, light application).
    const std::vector<T*>& Slots() const { return objs; }

protected:
    void DeleteObjects() {
        for (T*& obj : objs) {
            delete obj;
            obj = nullptr;
        }
    }

    std::uint32_t count = 0;
    std::int32_t liveCount = 0;
    std::vector<T*> objs;
    std::vector<std::uint32_t> freeIndices;
    std::uint32_t cursor = 0;
};
