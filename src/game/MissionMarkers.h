#pragma once

// The markers a mission configuration places: named navigation points that scripts and actors look up,
// stream points that give the water streams their path and strength, and stream disablers. They have no
// script and no model. The game's tables hold one reference on each and give it back with the mission;
// scripts may hand navigation points around in object lists and timers, which count as well, so a marker
// goes only when the last of them lets it go. The same tables keep the mission's actor placement records.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/StringUtils.h"
#include "game/LocatedNamedObject.h"

class CActor;

class CNavPoint : public CLocatedNamedObject {
    OSSEL_SCRIPT_CLASS(CNavPoint)

public:
    CNavPoint() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_NAVPOINT; }
};

class CStreamPoint : public CLocatedNamedObject {
public:
    CStreamPoint() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_STREAMPOINT; }

    float strength = 100.0f;
};

class CStreamDisabler : public CLocatedNamedObject {
public:
    CStreamDisabler() : CLocatedNamedObject("") {}
    std::int32_t GetTypeCode() override { return TYPE_STREAMDISABLER; }
};

// One actor section of the mission configuration; holds a reference on the actor.
struct TMissionActorRecord {
    CActor* actor = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float rotation = 0.0f;
};

// A table's hold on a marker: made with the table's reference, given back when the entry goes.
struct TMarkerRelease {
    void operator()(CGameClass* marker) const { marker->Release(); }
};
template <class T>
using TMarkerPtr = std::unique_ptr<T, TMarkerRelease>;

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

    // Empties the three tables. Every global of a live script that names a marker, and every such element
    // of a global array of objects, becomes null first, even where a marker lives on below.
    // Then the tables give back their references; a marker that an object list or a timer still holds
    // lives on until they let it go.
    void DeleteMarkers();
    // Gives back the references of the actor records, each record out of the list before its release.
    void ReleaseActorRecords();

    std::map<std::string, TMarkerPtr<CNavPoint>, CStringLessNoCase> navPoints;
    std::vector<TMarkerPtr<CStreamPoint>> streamPoints;
    std::vector<TMarkerPtr<CStreamDisabler>> streamDisablers;
    // A deque, so that the teardown takes the records from the front without moving the rest.
    std::deque<TMissionActorRecord> missionActors;
};
