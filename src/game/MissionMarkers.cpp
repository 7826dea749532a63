#include "game/MissionMarkers.h"

#include "actors/Actor.h"
#include "ossel/InterfaceDefinition.h"

CMissionMarkers::~CMissionMarkers() {
    DeleteMarkers();
    ReleaseActorRecords();
}

CNavPoint* CMissionMarkers::CreateNavPoint(float x, float y, float z, float rotation, const std::string& name) {
    auto it = navPoints.find(name);
    if (it == navPoints.end()) {
        auto point = std::make_unique<CNavPoint>();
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
    auto& point = streamPoints.emplace_back(std::make_unique<CStreamPoint>());
    point->position.x = x;
    point->position.y = y;
    point->position.z = z;
    point->rotation = rotation;
    point->strength = strength;
    return point.get();
}

CStreamDisabler* CMissionMarkers::CreateStreamDisabler(float x, float y, float z) {
    auto& disabler = streamDisablers.emplace_back(std::make_unique<CStreamDisabler>());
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
    navPoints.clear();
    streamPoints.clear();
    streamDisablers.clear();
}

void CMissionMarkers::ReleaseActorRecords() {
    while (!missionActors.empty()) {
        CActor* actor = missionActors.front().actor;
        missionActors.erase(missionActors.begin());
        actor->Release();
    }
}

void CNavPoint::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CNavPoint> def;
    def.WriteDocXml(ossel::CClassStatics<CNavPoint>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CNavPoint>(), ossel::ClassIndexOf<CLocatedNamedObject>());
}
