/*
 * Keeps one prototype controller per kind id in a lazily made table and reads records through it.
 * CreateController picks the prototype for the record's kind and lets it fill itself from a reader
 * bounded to the record. It then puts the fresh object that LoadAndRenew returns into the slot and
 * hands the filled prototype out with one reference, so the table keeps an unused object in each
 * slot it has filled. Every entry point calls InitControllerPrototypes first, so no separate setup
 * step is needed, and FreeControllerPrototypes deletes the table together with every prototype it
 * holds.
 */
#include "scene/Controller.h"

#include <array>
#include <memory>

#include "core/ByteStream.h"
#include "scene/ControllerKinds.h"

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
    rotation = kRestRotation;
    position = D3DXVECTOR3(0, 0, 0);
}

std::int32_t CControler::SaveToData(CByteWriter& out) const {
    out.I32(0);
    out.I32(8);
    return 8;
}

void CControler::GetMatrix(float /*t*/, D3DXMATRIX& out) { D3DXMatrixIdentity(&out); }
void CControler::GetRotation(float /*t*/, D3DXQUATERNION& out) { out = kRestRotation; }
void CControler::GetPosition(float /*t*/, D3DXVECTOR3& out) { out = D3DXVECTOR3(0, 0, 0); }
void CControler::GetScale(float /*t*/, float block[7]) {
    for (int i = 0; i < 7; ++i) block[i] = kDefaultScaleBlock[i];
}
void CControler::GetRotPosScale(float /*t*/, TMotionState& out) {
    out.rotation = kRestRotation;
    out.position = D3DXVECTOR3(0, 0, 0);
    for (int i = 0; i < 7; ++i) out.scaleBlock[i] = kDefaultScaleBlock[i];
}

void InitControllerPrototypes() {
    // Repeat calls return here, so every entry point can call it. The table exists before
    // RegisterControllerKinds runs, so the SetControllerPrototype calls made from it take this
    // early return and do not recurse.
    if (gControllerPrototypes) return;
    gControllerPrototypes = std::make_unique<TControllerTable>();
    (*gControllerPrototypes)[0] = new CControler();
    RegisterControllerKinds();
}

void SetControllerPrototype(std::int32_t kind, CControler* prototype) {
    InitControllerPrototypes();
    if (kind < 0 || kind >= kControllerPrototypeCount) {
        // An out-of-range kind still takes ownership: the prototype is deleted rather than left to
        // the caller.
        delete prototype;
        return;
    }
    CControler*& slot = (*gControllerPrototypes)[static_cast<std::size_t>(kind)];
    // Setting the pointer that is already in the slot must not delete it.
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
    // A length of 8 is a bare header. The whole record, counted from its start, must fit the bytes
    // the reader holds.
    if (!record.Ok() || length < 8 || static_cast<std::size_t>(length) > record.Size() - start) {
        record.Fail();
        return -1;
    }
    // Unknown kinds and empty slots fall back to kind 0, whose LoadAndRenew reads nothing; the
    // Seek below then skips that record's data.
    if (kind < 0 || kind >= kControllerPrototypeCount || !(*gControllerPrototypes)[static_cast<std::size_t>(kind)])
        kind = 0;
    CControler*& slot = (*gControllerPrototypes)[static_cast<std::size_t>(kind)];
    if (!slot) slot = new CControler();
    // The prototype reads exactly its record, never past it.
    CByteReader sub(record.Data() + start, static_cast<std::size_t>(length));
    CControler* prototype = slot;
    CControler* renewed = prototype->LoadAndRenew(sub);
    // The slot is refilled before the result is checked, so a corrupt record still leaves a usable
    // prototype behind.
    slot = renewed ? renewed : new CControler();
    if (!sub.Ok()) {
        // A corrupt record: nothing is handed out.
        delete prototype;
        record.Fail();
        return -1;
    }
    // A new prototype starts at refCount 0, so the caller receives exactly one reference.
    prototype->AddRef();
    *out = prototype;
    record.Seek(start + static_cast<std::size_t>(length));
    return length;
}

void FreeControllerPrototypes() { gControllerPrototypes.reset(); }
