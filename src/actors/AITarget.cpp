// The actor list that ossel/PointerArrays.h defines needs the complete actor where that header is read;
// a batched build has it from an earlier source, a build of this file alone does not.
#include "actors/Actor.h"
#include "actors/AITarget.h"

#include "core/Check.h"
#include "game/LocatedNamedObject.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "scene/SceneNode.h"

// SetTarget takes a count on the object, so the record holds it for as long as it points at it.
CAITarget::CAITarget(CLocatedNamedObject* object, std::int32_t type) : targetType(type) { SetTarget(object); }

// Gives the object's count back by setting the target to null.
CAITarget::~CAITarget() { SetTarget(nullptr); }

void CAITarget::Release() {
    if (--refCount_ <= 0) delete this;
}

void CAITarget::DeleteByScript() {
    // Only a record with no count left may be deleted by a script; a held one is reported and
    // stays.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, refCount_ <= 0, "refCount==0", "ai")
          << "an AI target held by " << refCount_ << " list(s) or controller(s) cannot be deleted by a script")
             .Ok())
        return;
    delete this;
}

void CAITarget::SetTarget(CLocatedNamedObject* object) {
    // The new object gains its count before the old one loses its count, so setting the same
    // object again never drops it to zero in between.
    if (object) object->AddRef();
    CLocatedNamedObject* old = object_;
    object_ = object;
    // A new object has other sockets.
    socketModelChange = -1;
    if (old) old->Release();
}

// Index -1 and socketModelChange -1 force the next LookUpSocket to resolve the new name.
void CAITarget::SetSocket(const std::string& name) {
    socketName = name;
    useSocket = true;
    socketIndex = -1;
    socketModelChange = -1;
}

bool CAITarget::LookUpSocket() {
    if (!useSocket) return false;
    // A script may switch socket use on for a record that never had a socket name.
    if (socketName.empty() || !object_) {
        useSocket = false;
        return false;
    }
    const auto count = static_cast<std::int64_t>(object_->modelChangeCount);
    // The name is resolved again only when the object's model change count differs from the stored
    // one, e.g. a stored 3 against a current 4.
    if (count != socketModelChange) {
        socketModelChange = count;
        socketIndex = object_->GetSocketIndex(socketName);
    }
    // A socket that is missing or out of range switches useSocket off, so later calls use the
    // object's own position until SetSocket runs again.
    if (socketIndex < 0 || static_cast<std::size_t>(socketIndex) >= object_->sockets.size()) {
        useSocket = false;
        return false;
    }
    return true;
}

CVector* CAITarget::SocketPosition() {
    if (!LookUpSocket()) return nullptr;
    const CSceneNode* node = object_->sockets[static_cast<std::size_t>(socketIndex)];
    // The translation row of the socket's world matrix is copied into the record's own position,
    // and the returned pointer points there.
    position.x = node->world._41;
    position.y = node->world._42;
    position.z = node->world._43;
    return &position;
}

// With no object both position getters return this zeroed vector held in the record instead of
// null.
CVector* CAITarget::ZeroPosition() {
    position = CVector();
    return &position;
}

CVector* CAITarget::GetTargetPosition() {
    if (CVector* socket = SocketPosition()) return socket;
    return object_ ? &object_->position : ZeroPosition();
}

CVector* CAITarget::GetTargetAttackPosition() {
    if (CVector* socket = SocketPosition()) return socket;
    // Without a socket it uses the object's attacked point instead of its centre.
    return object_ ? object_->GetAttackedPoint() : ZeroPosition();
}

void CAITarget::DefineScriptInterface() {
    using namespace ossel;
    using T = CAITarget;
    CInterfaceDefinition<T> def;
    def.Method("GetTarget", &T::GetTarget, "");
    def.Method("GetTargetPosition", &T::GetTargetPosition, "");
    def.Method("GetTargetAttackPosition", &T::GetTargetAttackPosition, "");
    def.Property("targetType", &T::targetType, "");
    def.Property("useSocket", &T::useSocket, "");
    def.WriteDocXml(CClassStatics<T>::documentation);
    SetBaseClassIndex(ClassIndexOf<T>(), ClassIndexOf<CScriptableClass>());
}

void CTargetArray::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CTargetArray> def;
    // The pointer array's members are registered with six empty description strings.
    DefinePointerArrayMembers<CTargetArray, CAITarget>(def, {"", "", "", "", "", ""});
    def.WriteDocXml(CClassStatics<CTargetArray>::documentation);
    SetBaseClassIndex(ClassIndexOf<CTargetArray>(), ClassIndexOf<CScriptableClass>());
}
