#include "game/JoiningMembers.h"

#include <memory>
#include <vector>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "ossel/Types.h"

namespace {

// The game object in a slot of that script type, or null (a value, a string, NULL, another kind of object).
CGameClass* GameObjectIn(ossel::Slot slot, const ossel::CType* type) {
    if (type == ossel::CTypes::String || !ossel::IsObjectType(type)) return nullptr;
    return dynamic_cast<CGameClass*>(ossel::SlotToObject(slot));
}

// Only what has left the game is refused here: an object whose end has begun runs its own "OnDestroy",
// whose handling of what takes it meanwhile is the end's own (CGameClass::Release).
bool Refused(const char* member, CGameClass* object) {
    if (!object) return false;
    if (object->LeftGame()) return object->RefusedWhenGone(member);
    // A weapon acts for the actor that carries it: the carrier's leaving ends its part too.
    auto* weapon = dynamic_cast<CWeapon*>(object);
    CActor* carrier = weapon ? weapon->owner.Get() : nullptr;
    return carrier && carrier->LeftGame() && carrier->RefusedWhenGone(member);
}

class CRefusingGoneMethod final : public ossel::interface_method {
public:
    CRefusingGoneMethod(ossel::interface_method* binding, ossel::Slot refused)
        : interface_method(binding->GetName(), binding->GetReturnType()), binding_(binding), refused_(refused) {}

    void CheckArgCount(int count) const override { binding_->CheckArgCount(count); }
    void CheckArgTypes(ossel::CType* const* types) const override { binding_->CheckArgTypes(types); }
    const std::vector<ossel::CType*>* GetParamTypes() const override { return binding_->GetParamTypes(); }

    void Call(ossel::CVirtualMachine* vm, ossel::CObjectInterface* object, intptr_t* result, int count,
              const intptr_t* args, ossel::CType* const* types) const override {
        if (Refuses(object, count, args, types)) {
            if (GetReturnType() != ossel::CTypes::Void) *result = refused_;
            return;
        }
        binding_->Call(vm, object, result, count, args, types);
    }

private:
    bool Refuses(ossel::CObjectInterface* object, int count, const intptr_t* args, ossel::CType* const* types) const {
        if (Refused(GetName(), dynamic_cast<CGameClass*>(object))) return true;
        // The declared types tell which arguments are objects; a call with any arguments brings its own.
        const std::vector<ossel::CType*>* declared = binding_->GetParamTypes();
        for (int i = 0; i < count; ++i) {
            const ossel::CType* type = declared && i < static_cast<int>(declared->size()) ? (*declared)[i]
                                       : types                                            ? types[i]
                                                                                          : nullptr;
            if (Refused(GetName(), GameObjectIn(args[i], type))) return true;
        }
        return false;
    }

    std::unique_ptr<ossel::interface_method> binding_;
    ossel::Slot refused_;
};

class CRefusingGoneProperty final : public ossel::interface_property {
public:
    explicit CRefusingGoneProperty(ossel::interface_property* binding)
        : interface_property(binding->GetName(), binding->GetType()), binding_(binding) {}

    intptr_t Get(ossel::CVirtualMachine* vm, ossel::CObjectInterface* object) const override {
        return binding_->Get(vm, object);
    }
    void Set(ossel::CObjectInterface* object, intptr_t value) const override {
        if (Refused(GetName(), dynamic_cast<CGameClass*>(object)) || Refused(GetName(), GameObjectIn(value, GetType())))
            return;
        binding_->Set(object, value);
    }

private:
    std::unique_ptr<ossel::interface_property> binding_;
};

}  // namespace

ossel::interface_method* RefusingGone(ossel::interface_method* binding, ossel::Slot refused) {
    return new CRefusingGoneMethod(binding, refused);
}

ossel::interface_property* RefusingGone(ossel::interface_property* binding) {
    return new CRefusingGoneProperty(binding);
}
