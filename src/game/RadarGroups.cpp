#include "game/RadarGroups.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "core/Check.h"
#include "game/LocatedNamedObject.h"
#include "gui/GuiGameView.h"
#include "ossel/Limits.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"

namespace {

// Both live for the whole run: ids are never reused, even across missions.
std::int32_t gRadarGroupCounter = 0;
// The engine frame in which the new-item cue last played or a group was opened.
std::int64_t gRadarSoundFrame = -1;

// Releases what has already left the groups. Each release may run an "OnDestroy" that changes the groups,
// so nothing here may point into them.
void ReleaseAll(const std::vector<CLocatedNamedObject*>& taken) {
    for (CLocatedNamedObject* object : taken) object->Release();
}

// The entries a filter took, in order, as runs of one object: a group that names one object many times
// (a boat that sank) keeps the list short. Released like ReleaseAll, one Release per entry in order.
class CTakenEntries {
public:
    void Note(CLocatedNamedObject* object) {
        if (!runs_.empty() && runs_.back().first == object)
            ++runs_.back().second;
        else
            runs_.emplace_back(object, 1);
    }
    void ReleaseAll() const {
        for (const auto& [object, count] : runs_)
            for (std::size_t i = 0; i < count; ++i) object->Release();
    }

private:
    std::vector<std::pair<CLocatedNamedObject*, std::size_t>> runs_;
};

}  // namespace

std::int32_t CRadarGroups::Add(CLocatedNamedObject* object, std::int32_t colour) {
    if (!object) return 0;
    const std::int32_t id = ++gRadarGroupCounter;
    object->radarColor = colour;
    object->AddRef();
    std::vector<CLocatedNamedObject*> replaced;
    replaced.swap(groups_[id]);
    groups_[id] = {object};
    gRadarSoundFrame = ei.frameNumber;
    ReleaseAll(replaced);
    return id;
}

void CRadarGroups::AddToGroup(CLocatedNamedObject* object, std::int32_t groupId) {
    if (!object) return;
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, groupId > 0, "groupIndex>0", "game", 5407)
          << "invalid group index in AddRadarObjectToGroup")
             .Ok())
        return;
    const auto it = groups_.find(groupId);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, it != groups_.end(), "itList!=radarObjects.end()", "game", 5415)
          << "group index in AddRadarObjectToGroup has not been found")
             .Ok())
        return;
    // A group is a script list: it holds no more than one may. Past that the call is answered as its other
    // failures are, with a report, and ignored.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, it->second.size() < static_cast<std::size_t>(ossel::kMaxListElements),
                          "itList->size()<kMaxListElements", "game")
          << "the group in AddRadarObjectToGroup holds " << ossel::kMaxListElements
          << " objects, the most a group may hold")
             .Ok())
        return;
    if (!it->second.empty()) object->radarColor = it->second.front()->radarColor;
    object->AddRef();
    it->second.push_back(object);
    if (gRadarSoundFrame != static_cast<std::int64_t>(ei.frameNumber)) {
        TheSoundEngine().PlayMusic("UI:NewRadarItem");
        gRadarSoundFrame = ei.frameNumber;
    }
}

void CRadarGroups::Remove(CLocatedNamedObject* object) {
    if (!object) return;
    CTakenEntries taken;
    for (auto it = groups_.begin(); it != groups_.end();) {
        std::vector<CLocatedNamedObject*>& members = it->second;
        // One pass: the members that stay move down over the entries taken.
        auto kept = members.begin();
        for (CLocatedNamedObject* member : members) {
            if (member == object) {
                object->radarColor = 0;
                taken.Note(object);
            } else {
                *kept++ = member;
            }
        }
        members.erase(kept, members.end());
        it = members.empty() ? groups_.erase(it) : std::next(it);
    }
    taken.ReleaseAll();
}

void CRadarGroups::RemoveGroup(std::int32_t groupId) {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, groupId > 0, "groupIndex>0", "game", 5434)
          << "invalid group index in RemoveRadarObjectGroup")
             .Ok())
        return;
    const auto it = groups_.find(groupId);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, it != groups_.end(), "itList!=radarObjects.end()", "game", 5438)
          << "group index in RemoveRadarObjectGroup has not been found")
             .Ok())
        return;
    std::vector<CLocatedNamedObject*> taken;
    taken.swap(it->second);
    groups_.erase(it);
    for (CLocatedNamedObject* object : taken) object->radarColor = 0;
    ReleaseAll(taken);
}

void CRadarGroups::RemoveAll() {
    // An "OnDestroy" may open new groups meanwhile; they go too.
    while (!groups_.empty()) {
        TGroups taken;
        taken.swap(groups_);
        for (auto& [id, members] : taken)
            for (CLocatedNamedObject* object : members) object->radarColor = 0;
        for (auto& [id, members] : taken) ReleaseAll(members);
    }
}

bool CRadarGroups::Collect(std::int32_t stamp, std::vector<TRadarGroupView>& out) {
    // The views already in `out` are reused, lists and all, so that a caller keeping `out` from frame to
    // frame allocates nothing once the groups stop growing.
    std::size_t used = 0;
    if (groups_.empty()) {
        out.clear();
        return false;
    }
    CTakenEntries dead;
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (used == out.size()) out.emplace_back();
        TRadarGroupView& view = out[used];
        view.positions.clear();
        view.color = 0;
        std::vector<CLocatedNamedObject*>& members = it->second;
        // One pass: the living members move down over the dead ones.
        auto kept = members.begin();
        for (CLocatedNamedObject* member : members) {
            member->radarStamp = stamp;
            if (member->lifeStatus != 0) {
                dead.Note(member);
                continue;
            }
            view.positions.emplace_back(member->position.x, member->position.y);
            view.color = static_cast<std::uint32_t>(member->radarColor);
            *kept++ = member;
        }
        members.erase(kept, members.end());
        if (members.empty()) {
            it = groups_.erase(it);
            continue;
        }
        ++used;
        ++it;
    }
    out.resize(used);
    dead.ReleaseAll();
    return true;
}
