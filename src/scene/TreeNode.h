#pragma once

// The two templates under every scene node and animation node: a named owner of device resources, and
// a tree node that owns its children in order.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RenderThread.h"

// A named object that owns device resources: Create makes them, UnCreate gives them back before a
// device reset.
template <int N>
class CUnCreateNamed {
public:
    CUnCreateNamed() = default;
    virtual ~CUnCreateNamed() = default;
    CUnCreateNamed(const CUnCreateNamed&) = delete;
    CUnCreateNamed& operator=(const CUnCreateNamed&) = delete;

    virtual std::int32_t Create() { return 0; }
    virtual std::int32_t UnCreate() { return 0; }

    std::string GetName() const { return name; }

    std::int32_t unusedWord = 0;
    std::string name;
};

// A tree node. The children are owned; a node leaves the tree through Detach or through the derived
// class's Release. Tree edits belong to the main thread and report when made on the render thread.
template <class T, int N>
class CTreeNode : public CUnCreateNamed<N> {
public:
    CTreeNode() = default;
    // A node never leaves dangling links behind: it drops out of its parent's list, and the children
    // still attached become roots (they are not deleted here).
    // Compares through the base type only: the derived part is gone by now.
    ~CTreeNode() override {
        const CTreeNode* self = this;
        if (parent) {
            auto& list = parent->children;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [self](T* c) { return static_cast<const CTreeNode*>(c) == self; }),
                       list.end());
        }
        for (T* child : children)
            if (child && static_cast<const CTreeNode*>(child->parent) == self) child->parent = nullptr;
        parent = nullptr;
    }

    // Deletes the node at once.
    virtual void Release() { delete this; }
    // DeleteTree on every child, then Release on the node.
    virtual void DeleteTree() {
        // The children leave the list all at once: one by one, each would search the list for itself, and a
        // cell of many thousand nodes would take quadratic time to go.
        for (T* child : TakeChildrenUnchecked())
            if (child) child->DeleteTree();
        Release();
    }

    // Appends the child, detaching it from any parent it has first (so adding a child to its own parent
    // moves it to the end). A null child is appended as a null entry.
    void AddChild(T* child) {
        (CHECK_NOT_RENDER_THREAD() << "AddChild on the render thread").Verify();
        if (child && child->parent) child->DetachUnchecked();
        children.push_back(child);
        if (child) child->parent = Self();
    }

    void Detach() {
        (CHECK_NOT_RENDER_THREAD() << "Detach on the render thread").Verify();
        DetachUnchecked();
    }

    // Re-parents without the thread check (quadtree re-filing).
    void Reparent(T* newParent) {
        DetachUnchecked();
        parent = newParent;
        if (newParent) newParent->children.push_back(Self());
    }

    // Bounds-checked: an index outside the list is a caller error that throws std::out_of_range.
    T* GetChild(std::size_t i) const { return children.at(i); }
    std::int32_t NumChildren() const { return static_cast<std::int32_t>(children.size()); }

    // Takes every child off the list without deleting it.
    void DeleteChildren() {
        (CHECK_NOT_RENDER_THREAD() << "DeleteChildren on the render thread").Verify();
        TakeChildrenUnchecked();
    }
    // Takes every child off the list, in order, and hands them over as roots (null entries included).
    std::vector<T*> TakeChildren() {
        (CHECK_NOT_RENDER_THREAD() << "TakeChildren on the render thread").Verify();
        return TakeChildrenUnchecked();
    }
    void RemoveFirstChild() {
        (CHECK_NOT_RENDER_THREAD() << "RemoveFirstChild on the render thread").Verify();
        RemoveFirstChildUnchecked();
    }

    T* parent = nullptr;
    std::vector<T*> children;

protected:
    void DetachUnchecked() {
        if (!parent) return;
        RemoveChildEntry(parent->children, Self());
        parent = nullptr;
    }

private:
    T* Self() { return static_cast<T*>(this); }

    std::vector<T*> TakeChildrenUnchecked() {
        std::vector<T*> taken;
        taken.swap(children);
        for (T* child : taken)
            if (child && child->parent == Self()) child->parent = nullptr;
        return taken;
    }

    void RemoveFirstChildUnchecked() {
        if (children.empty()) return;
        T* first = children.front();
        if (first && first->parent == Self()) first->parent = nullptr;
        children.erase(children.begin());
    }

    static void RemoveChildEntry(std::vector<T*>& list, T* node) {
        list.erase(std::remove(list.begin(), list.end(), node), list.end());
    }
};
