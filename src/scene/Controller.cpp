#include "scene/Controller.h"

#include <array>
#include <memory>

#include "core/ByteStream.h"

namespace {
// Owns its prototypes, also when a program ends without FreeControllerPrototypes.
struct TControllerTable : std::array<CControler*, kControllerPrototypeCount> {
    TControllerTable() { fill(nullptr); }
    TControllerTable(const TControllerTable&) = delete;
    TControllerTable& operator=(const TControllerTable&) = delete;
    ~TControllerTable() {
        for (CControler* c : *this) delete c;
    }
};
std::unique_ptr<TControllerTable> gControllerPrototypes;
}  // namespace

CControler* CControler::LoadAndRenew(CByteReader& /*record*/) {
    // Every kind renews itself, the base included, so a second record of kind 0 still finds a prototype.
    return new CControler();
}

void CControler::GetRotPos(float /*t*/, D3DXQUATERNION& rotation, D3DXVECTOR3& position) {
    rotation = D3DXQUATERNION(0, 0, 0, 1);
    position = D3DXVECTOR3(0, 0, 0);
}

void InitControllerPrototypes() {
    if (gControllerPrototypes) return;
    gControllerPrototypes = std::make_unique<TControllerTable>();
    (*gControllerPrototypes)[0] = new CControler();
}

void SetControllerPrototype(std::int32_t kind, CControler* prototype) {
    InitControllerPrototypes();
    if (kind < 0 || kind >= kControllerPrototypeCount) {
        delete prototype;
        return;
    }
    CControler*& slot = (*gControllerPrototypes)[static_cast<std::size_t>(kind)];
    if (slot != prototype) delete slot;
    slot = prototype;
}

CControler* GetControllerPrototype(std::int32_t kind) {
    InitControllerPrototypes();
    if (kind < 0 || kind >= kControllerPrototypeCount) return nullptr;
    return (*gControllerPrototypes)[static_cast<std::size_t>(kind)];
}

std::int32_t CreateController(CControler** out, CByteReader& record) {
    *out = nullptr;
    InitControllerPrototypes();
    const std::size_t start = record.Tell();
    std::int32_t kind = record.I32();
    const std::int32_t length = record.I32();
    if (!record.Ok() || length < 8 || static_cast<std::size_t>(length) > record.Size() - start) {
        record.Fail();
        return -1;
    }
    if (kind < 0 || kind >= kControllerPrototypeCount || !(*gControllerPrototypes)[static_cast<std::size_t>(kind)])
        kind = 0;
    CControler*& slot = (*gControllerPrototypes)[static_cast<std::size_t>(kind)];
    if (!slot) slot = new CControler();
    // The prototype reads exactly its record, never past it.
    CByteReader sub(record.Data() + start, static_cast<std::size_t>(length));
    CControler* prototype = slot;
    CControler* renewed = prototype->LoadAndRenew(sub);
    slot = renewed ? renewed : new CControler();
    if (!sub.Ok()) {
        // A corrupt record: nothing is handed out.
        delete prototype;
        record.Fail();
        return -1;
    }
    prototype->AddRef();
    *out = prototype;
    record.Seek(start + static_cast<std::size_t>(length));
    return length;
}

void FreeControllerPrototypes() {
    gControllerPrototypes.reset();
}
