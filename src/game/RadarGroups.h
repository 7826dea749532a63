#pragma once

// The radar groups: numbered sets of objects that scripts mark for the radar, each member counted once
// per entry. A group's members share its first member's colour; the GUI's radar reads the groups every
// frame and drops members that have died.

#include <cstdint>
#include <map>
#include <vector>

class CLocatedNamedObject;
struct TRadarGroupView;

class CRadarGroups {
public:
    using TGroups = std::map<std::int32_t, std::vector<CLocatedNamedObject*>>;

    CRadarGroups() = default;
    CRadarGroups(const CRadarGroups&) = delete;
    CRadarGroups& operator=(const CRadarGroups&) = delete;
    // The game empties the groups in its teardown; whatever is left then is released here.
    ~CRadarGroups() { RemoveAll(); }

    // A new group holding only the object, which takes the colour; its id, 0 for null. Ids count up
    // across the whole run and are never reused.
    std::int32_t Add(CLocatedNamedObject* object, std::int32_t colour);
    // Appends the object (again, if it is there already) in the group's colour; a bad or unknown id is
    // reported and ignored, and so is the call on a group that holds as many entries as a script list may.
    // Plays the new-item cue at most once per engine frame, and not in a frame in which a group was opened.
    void AddToGroup(CLocatedNamedObject* object, std::int32_t groupId);
    // Every entry of the object leaves its group, which goes when left empty.
    void Remove(CLocatedNamedObject* object);
    void RemoveGroup(std::int32_t groupId);
    void RemoveAll();

    // What the radar draws of each group, in id order: members stamped, dead or dying ones dropped and
    // released, empty groups gone. False when there were no groups at all.
    bool Collect(std::int32_t stamp, std::vector<TRadarGroupView>& out);

    const TGroups& Groups() const { return groups_; }

private:
    TGroups groups_;
};
