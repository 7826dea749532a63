#pragma once

// Named parameters: a Param pairs a name id with its owned distribution; a ParamList keeps them in a map
// of 24-entry nodes whose order (head node first, entries in insertion order) is the order in which the
// list is written and copied.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "particles/NameTable.h"
#include "particles/ParameterDistribution.h"

class Serializer;

namespace Particle {

class Param {
public:
    Param() = default;
    Param(NameId name, std::unique_ptr<ParameterDistribution> value) : name(name), value(std::move(value)) {}
    virtual ~Param() = default;

    // The parameter record: name, kind code, the kind's body, END. Reading replaces the distribution; an
    // unknown kind is reported and leaves a Constant 0 (no body is read, the END still is).
    void Serialize(Serializer& serializer);

    NameId name = Names::Empty;
    std::unique_ptr<ParameterDistribution> value;  // absent only while a record is being read
};

// Map keyed by name id: a list of nodes of up to 24 entries. Insertion fills the first node, from the
// head, that has room; when all are full a new node becomes the head. Lookup and traversal go from the
// head, and within a node from entry 0 upward.
template <typename T>
class StrMap {
public:
    static constexpr int kNodeSize = 24;

    StrMap() = default;
    virtual ~StrMap() = default;
    StrMap(const StrMap&) = delete;
    StrMap& operator=(const StrMap&) = delete;

    T* Find(NameId key) const {
        for (const auto& node : nodes_) {
            for (int i = 0; i < node->count; ++i) {
                if (node->keys[i] == key) return node->values[i].get();
            }
        }
        return nullptr;
    }

    void Insert(NameId key, std::unique_ptr<T> value) {
        Node* target = nullptr;
        for (const auto& node : nodes_) {
            if (node->count < kNodeSize) {
                target = node.get();
                break;
            }
        }
        if (!target) {
            nodes_.insert(nodes_.begin(), std::make_unique<Node>());
            target = nodes_.front().get();
        }
        target->keys[target->count] = key;
        target->values[target->count] = std::move(value);
        ++target->count;
    }

    template <typename F>
    void ForEach(F&& f) const {
        for (const auto& node : nodes_) {
            for (int i = 0; i < node->count; ++i) f(*node->values[i]);
        }
    }

    std::size_t Size() const {
        std::size_t n = 0;
        for (const auto& node : nodes_) n += static_cast<std::size_t>(node->count);
        return n;
    }
    std::size_t NodeCount() const { return nodes_.size(); }
    void Clear() { nodes_.clear(); }

private:
    struct Node {
        int count = 0;
        NameId keys[kNodeSize] = {};
        std::unique_ptr<T> values[kNodeSize];
    };
    std::vector<std::unique_ptr<Node>> nodes_;  // nodes_[0] is the head
};

class ParamList {
public:
    ParamList() = default;
    virtual ~ParamList() = default;
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;

    bool IsIn(NameId name) const { return map_.Find(name) != nullptr; }
    Param* Find(NameId name) const { return map_.Find(name); }
    ParameterDistribution* GetValue(NameId name) const;
    // ToString of the value, the empty text when the name is absent.
    std::string GetValueString(NameId name) const;

    // Adding a constant under a name that is present is a critical soft check; the existing one stays.
    void AddConstant(NameId name, float value);
    void AddEnum(NameId name, NameId enumeration, std::int32_t index);
    void AddString(NameId name, const std::string& text);
    void AddConstantIfMissing(NameId name, float value);
    void AddEnumIfMissing(NameId name, NameId enumeration, std::int32_t index);
    void AddStringIfMissing(NameId name, const std::string& text);
    // Inserts the parameter unless its name is present (then it is dropped); true when inserted.
    bool AddIfMissing(std::unique_ptr<Param> param);

    // Sets the value of a Constant parameter; false when the name is absent or not a Constant.
    bool SetConstant(NameId name, float value);
    // Gives the parameter a new value, adding the parameter when the name is absent.
    void Set(NameId name, std::unique_ptr<ParameterDistribution> value);

    std::unique_ptr<ParamList> Clone() const;
    // A count, then the parameters in map order. Reading empties the list first and keeps the first of
    // two parameters with one name.
    void Serialize(Serializer& serializer);
    void Clear() { map_.Clear(); }
    std::size_t Count() const { return map_.Size(); }
    const StrMap<Param>& Map() const { return map_; }

private:
    StrMap<Param> map_;
};

// The parameter's value at t: 0 when the name is missing; the two random kinds draw r from the row's
// stream for the seed, every other kind uses r = 0.
float EvaluateParam(const ParamList& params, NameId name, float t, int row, std::uint32_t seed);

}  // namespace Particle
