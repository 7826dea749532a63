#pragma once

// The markers a mission configuration places: named navigation points that scripts and actors look up,
// stream points that give the water streams their path and strength, and stream disablers. They have no
// script and no model, and they are not reference counted: the game's tables own them and delete them
// with the mission. The same tables keep the mission's actor placement records.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/StringUtils.h"
#include "game/LocatedNamedObject.h"

class CActor;

// Reference counting that does nothing: scripts may hand the markers around in object arrays, whose
// releases must never delete what the tables own.
class CNavPoint : public CLocatedNamedObject {
    OSSEL_SCRIPT_CLASS(CNavPoint)

public:
    CNavPoint() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_NAVPOINT; }
    void AddRef() override {}
    void Release() override {}
};

class CStreamPoint : public CLocatedNamedObject {
public:
    CStreamPoint() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_STREAMPOINT; }
    void AddRef() override {}
    void Release() override {}

    float strength = 100.0f;
};

class CStreamDisabler : public CLocatedNamedObject {
public:
    CStreamDisabler() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_STREAMDISABLER; }
    void AddRef() override {}
    void Release() override {}
};

// One actor section of the mission configuration; holds a reference on the actor.
struct TMissionActorRecord {
    CActor* actor = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float rotation = 0.0f;
};

class CMissionMarkers {
public:
    CMissionMarkers() = default;
    ~CMissionMarkers();
    CMissionMarkers(const CMissionMarkers&) = delete;
    CMissionMarkers& operator=(const CMissionMarkers&) = delete;

    // A name already known (in any letter case) moves that point, which keeps the name it was created with.
    // The place is written straight into the point: markers never join the moved-object list.
    CNavPoint* CreateNavPoint(float x, float y, float z, float rotation, const std::string& name);
    CStreamPoint* CreateStreamPoint(float x, float y, float z, float rotation, float strength);
    CStreamDisabler* CreateStreamDisabler(float x, float y, float z);
    // The actor gains a reference; null is not recorded.
    void AddMissionActorRecord(CActor* actor, float x, float y, float z, float rotation);

    // The point of that name in any letter case, or null.
    CNavPoint* GetNavigationPoint(const std::string& name) const;

    // Deletes every navigation point, stream point and stream disabler.
    void DeleteMarkers();
    // Gives back the references of the actor records, each record out of the list before its release.
    void ReleaseActorRecords();

    std::map<std::string, std::unique_ptr<CNavPoint>, CStringLessNoCase> navPoints;
    std::vector<std::unique_ptr<CStreamPoint>> streamPoints;
    std::vector<std::unique_ptr<CStreamDisabler>> streamDisablers;
    std::vector<TMissionActorRecord> missionActors;
};
