// Actors riding other actors: a turret on a ship, an actor on a socket of another's model.

#include <algorithm>

#include <ode/ode.h>

#include "actors/Actor.h"
#include "actors/KeepAlive.h"
#include "core/Check.h"
#include "scene/SceneNode.h"

namespace {

// The parent's node that the socket name names now; an empty name is the model's root.
CSceneNode* FindAttachSocket(const CActor* parent, const std::string& socketName) {
    if (!parent->model) return nullptr;
    return parent->FindModelNode(socketName.empty() ? parent->model->name : socketName);
}

void MoveOntoNode(CActor* actor, const CSceneNode* node) {
    actor->SetPosition3(node->world._41, node->world._42, node->world._43);
}

}  // namespace

void CActor::AttachTo(CActor* parent, const std::string& socketName) {
    if (!parent) return;
    // A dying rider would stay in its parent's list, a dying parent would leave its rider naming it.
    if (RefusedWhenGone("AttachTo") || parent->RefusedWhenGone("AttachTo (parent)")) return;
    // Riding itself, or an actor that rides it, would make every move of one move the other for ever.
    for (const CActor* above = parent; above; above = above->attachParent) {
        if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, above != this, "parent!=this", "actor")
              << "AttachTo: " << name << " cannot ride " << parent->name << ", which rides it")
                 .Ok())
            return;
    }
    CKeepAlive hold(this);
    if (attachParent) Detach();
    collisionID = parent->collisionID;
    attachParent = parent;
    attachSocketName = socketName;
    parent->attachments.push_back(this);
    AddRef();
    attachModelChange_ = parent->modelChangeCount;
    attachNode = FindAttachSocket(parent, socketName);
    if (attachNode) MoveOntoNode(this, attachNode);
    if (odeBody && !IsGameClass("player")) {
        collidesWithoutBody = true;
        dBodyDestroy(odeBody);
        odeBody = nullptr;
    }
}

CSceneNode* CActor::CurrentAttachNode() {
    if (!attachParent) return nullptr;
    if (attachParent->modelChangeCount != attachModelChange_) {
        attachModelChange_ = attachParent->modelChangeCount;
        attachNode = FindAttachSocket(attachParent, attachSocketName);
    }
    return attachNode;
}

void CActor::Detach() {
    if (!attachParent) return;
    CSceneNode* socket = CurrentAttachNode();
    CreateUniqueCollisionID();
    auto& siblings = attachParent->attachments;
    if (auto it = std::find(siblings.begin(), siblings.end(), this); it != siblings.end()) siblings.erase(it);
    // Without a socket there is no place to go to: the actor stays where it is.
    if (socket) MoveOntoNode(this, socket);
    attachParent = nullptr;
    attachNode = nullptr;
    Release();  // the attachment's own reference; it may be the last
}

void CActor::DetachAllAttachments() {
    while (!attachments.empty()) {
        CActor* child = attachments.front();
        if (child->attachParent == this)
            child->Detach();
        else
            attachments.erase(attachments.begin());  // never the child's: nothing to give back
    }
}

CActor* CActor::GetAttachment(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= attachments.size()) return nullptr;
    return attachments[static_cast<std::size_t>(index)];
}

void CActor::MoveSocketChildren() {
    for (CActor* child : attachments)
        if (CSceneNode* socket = child->CurrentAttachNode()) MoveOntoNode(child, socket);
}

void CActor::SetPosition3(float x, float y, float z) {
    CLocatedNamedObject::SetPosition3(x, y, z);
    MoveSocketChildren();
}

void CActor::SetRotation(float angle) {
    ApplyRotation(angle);
    MoveSocketChildren();
}
