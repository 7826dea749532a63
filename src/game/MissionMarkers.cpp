/*
 * Keeps the mission's markers in tables that each hold one reference per marker; NewMarker takes
 * the reference, and TMarkerPtr's deleter gives it back when an entry goes. Navigation points are
 * unique by name in any case, while stream points and disablers are appended. DeleteMarkers nulls
 * script references before the tables let go, and ReleaseActorRecords returns the references the
 * actor records took; the destructor calls both.
 */
#include "game/MissionMarkers.h"

#include <unordered_set>

#include "actors/Actor.h"
#include "ossel/HostHelpers.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/VirtualMachine.h"

namespace {

// A new marker with the table's reference.
template <class T>
TMarkerPtr<T> NewMarker() {
    TMarkerPtr<T> marker(new T());
    marker->AddRef();
    return marker;
}

// Only an object that has entered a slot can be named by one.
ossel::Slot SlotOf(CGameClass* object) { return object->ExistingSlot(); }

}  // namespace

CMissionMarkers::~CMissionMarkers() {
    DeleteMarkers();
    ReleaseActorRecords();
}

CNavPoint* CMissionMarkers::CreateNavPoint(float x, float y, float z, float rotation, const std::string& name) {
    // Sections naming "Gate" and then "GATE" end with one point, still named "Gate", standing at
    // the second place.
    auto it = navPoints.find(name);
    if (it == navPoints.end()) {
        TMarkerPtr<CNavPoint> point = NewMarker<CNavPoint>();
        point->name = name;
        it = navPoints.emplace(name, std::move(point)).first;
    }
    CNavPoint* point = it->second.get();
    point->position.x = x;
    point->position.y = y;
    point->position.z = z;
    point->rotation = rotation;
    return point;
}

CStreamPoint* CMissionMarkers::CreateStreamPoint(float x, float y, float z, float rotation, float strength) {
    auto& point = streamPoints.emplace_back(NewMarker<CStreamPoint>());
    point->position.x = x;
    point->position.y = y;
    point->position.z = z;
    point->rotation = rotation;
    point->strength = strength;
    return point.get();
}

CStreamDisabler* CMissionMarkers::CreateStreamDisabler(float x, float y, float z) {
    auto& disabler = streamDisablers.emplace_back(NewMarker<CStreamDisabler>());
    disabler->position.x = x;
    disabler->position.y = y;
    disabler->position.z = z;
    return disabler.get();
}

void CMissionMarkers::AddMissionActorRecord(CActor* actor, float x, float y, float z, float rotation) {
    if (!actor) return;
    actor->AddRef();
    missionActors.push_back({actor, x, y, z, rotation});
}

CNavPoint* CMissionMarkers::GetNavigationPoint(const std::string& name) const {
    auto it = navPoints.find(name);
    return it == navPoints.end() ? nullptr : it->second.get();
}

void CMissionMarkers::DeleteMarkers() {
    // Collects the slots of all three kinds of marker, so that one pass over the scripts can null
    // them.
    std::unordered_set<ossel::Slot> held;
    for (const auto& entry : navPoints) held.insert(SlotOf(entry.second.get()));
    for (const auto& point : streamPoints) held.insert(SlotOf(point.get()));
    for (const auto& disabler : streamDisablers) held.insert(SlotOf(disabler.get()));
    ossel::ForgetObjectsInScripts(ossel::GetVirtualMachine(), held);
    // Out of the tables before the references go.
    auto points = std::move(navPoints);
    auto streams = std::move(streamPoints);
    auto disablers = std::move(streamDisablers);
    navPoints.clear();
    streamPoints.clear();
    streamDisablers.clear();
}

void CMissionMarkers::ReleaseActorRecords() {
    // The front record is removed before Release, so a release that comes back to this list finds
    // that record already gone.
    while (!missionActors.empty()) {
        CActor* actor = missionActors.front().actor;
        missionActors.erase(missionActors.begin());
        actor->Release();
    }
}

// Writes the navigation point's script documentation and sets CLocatedNamedObject as its base
// class in the script system.
void CNavPoint::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CNavPoint> def;
    def.WriteDocXml(ossel::CClassStatics<CNavPoint>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CNavPoint>(), ossel::ClassIndexOf<CLocatedNamedObject>());
}
