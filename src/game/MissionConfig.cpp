// The mission configuration file: the placed content of a mission (islands, stored islands and island
// particle emitters, navigation and stream points, actors with their editor variables, tides) in the
// brace-structured configuration syntax, one top-level section per placed thing. The reader fills the
// game's lists during a mission load; the writer saves the current mission's objects in the same form.

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "actors/Actor.h"
#include "actors/Island.h"
#include "actors/KeepAlive.h"
#include "actors/Volumes.h"
#include "app/App.h"
#include "app/LoadingTimes.h"
#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/ReplacementFile.h"
#include "core/StringUtils.h"
#include "game/ConfigFiles.h"
#include "game/Game.h"
#include "game/ScriptCalls.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"
#include "render/Tide.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/GroupedMeshNode.h"
#include "scene/SceneNode.h"

namespace {

// Every parse problem in this file goes through this one soft check. Its condition is always
// false, so each call reports the message under the "missionConfig" site and then returns, and the
// load goes on.
void Report(const std::string& message) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "missionConfig") << message).Verify();
}

// The numbers of one mission file. A value that is not a finite number (nan, inf, or beyond the float
// range) would place an object nowhere: it is refused with a report naming the file and the key, and the
// key keeps its default.
struct TMissionNumbers {
    // A reference, so a TMissionNumbers must not outlive the name it was built from. Each reader
    // builds its own on the stack from the file name its caller passed.
    const std::string& file;

    // The value is converted with CConfigValue's own ToFloat rules, and only finiteness is checked
    // afterwards. For example, "1e40" overflows float to infinity, so it is reported and the
    // fallback returned. Callers pass the field's current value as the fallback, so the key keeps
    // its default.
    float Finite(const CConfigValue& value, const std::string& key, float fallback) const {
        const float number = value.ToFloat();
        if (std::isfinite(number)) return number;
        Report("Mission config parse error: " + file + ": " + key + " is not a finite number (" + value.ToString() +
               "); it is ignored");
        return fallback;
    }
};

// A key of the file with its first value; kept while the section is read.
struct TNamedConfigValue {
    // Kept with its original capitals because OfferVariable looks up script globals by exact name.
    // The key comparisons elsewhere use a lowercased copy instead.
    std::string name;  // as written in the file
    CConfigValue value;
};

// Expects an already lowercased model, which ReadIslandKeys provides. Border pieces are made as
// live islands even when requiredInScript is false.
bool IsBorderPiece(const std::string& model) {
    return model == "island_borderline" || model == "island_borderlinecorner";
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    // The prefix must be written in lowercase, since only the text's first n characters are
    // lowercased. For example, "BorderNE" matches "border", but a prefix of "Border" could never
    // match anything.
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && ToLowerCopy(std::string_view(text).substr(0, n)) == prefix;
}

// The island's model node's single grouped mesh child, or null.
CGroupedMeshNode* GroupedChild(CSceneNode* model) {
    // Only a model with exactly one child qualifies. With zero or two children no group is found,
    // so group offsets are neither applied on load nor written on save.
    if (!model || model->children.size() != 1) return nullptr;
    CSceneNode* child = model->GetChild(0);
    if (!child || child->GetType() != NODE_GROUPED_MESH) return nullptr;
    return static_cast<CGroupedMeshNode*>(child);
}

void ApplyGroupOffsets(CSceneNode* model, std::int32_t groupSize, const std::vector<float>& zOffsets,
                       const std::string& islandName) {
    // -1 is TIslandKeys' default and means the section had no groupsize key, so there is nothing
    // to apply.
    if (groupSize == -1) return;
    CGroupedMeshNode* group = GroupedChild(model);
    if (!group) return;
    // Both counts are compared as signed 64-bit values, so a negative groupSize stays negative
    // instead of wrapping to a huge unsigned count.
    const auto count = static_cast<std::int64_t>(group->groupData.size());
    const bool countFits = count == groupSize;
    const bool valuesFit = static_cast<std::int64_t>(zOffsets.size()) == groupSize;
    // The mesh's group count, the groupsize key and the number of groupz keys must all agree. For
    // example, groupsize 3 with three groupz values on a three-group mesh replaces each z in
    // order. Any mismatch writes nothing, and each failed condition is reported on its own with
    // the island name.
    if (countFits && valuesFit) {
        for (std::size_t i = 0; i < zOffsets.size(); ++i) group->groupData[i].z = zOffsets[i];
        return;
    }
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, countFits, "group->numZOffsets==numZOffsets", "missionConfig") << islandName)
        .Verify();
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, valuesFit, "numZOffsets==zOffsets.size()", "missionConfig") << islandName)
        .Verify();
}

// Offers one pending variable to the object's script. False when the script has no variable of that name
// (spelled with the same capitals); a variable of another kind takes the value without effect.
bool OfferVariable(ossel::CScript* script, const TNamedConfigValue& pending, const TMissionNumbers& numbers) {
    // Without a script no variable can take the key, which the caller sees as an unknown key.
    if (!script) return false;
    ossel::GlobalVariable* global = script->FindGlobal(pending.name);
    if (!global) return false;
    const CConfigValue& value = pending.value;
    const bool text = value.GetType() == CConfigValue::TYPE_STRING;
    // Built once up front, because every type branch below reports with the same prefix.
    const std::string wrong = "Mission config parse error: wrong data type at variable " + pending.name;
    const ossel::CType* type = global->type;
    // Types are told apart by pointer identity with the shared type objects. A global of any other
    // type falls through with nothing assigned, yet still counts as found.
    if (type == ossel::CTypes::Integer) {
        if (text)
            Report(wrong + ". Expected integer, you supplied string");
        else
            global->value = ossel::IntToSlot(value.ToInt());
    } else if (type == ossel::CTypes::Boolean) {
        // Text becomes a boolean only as "true" or "false", in any capitals. Any other text is
        // reported and the script's value is left as it was.
        if (text) {
            const std::string lower = ToLowerCopy(value.GetString());
            if (lower == "true")
                global->value = ossel::IntToSlot(1);
            else if (lower == "false")
                global->value = ossel::IntToSlot(0);
            else
                Report(wrong + ". Expected boolean, you supplied string");
        } else {
            // Numeric values, such as the 0/1 integers AddEditorVariables writes, go through
            // ToBool.
            global->value = ossel::IntToSlot(value.ToBool() ? 1 : 0);
        }
    } else if (type == ossel::CTypes::Float) {
        // The fallback is the variable's current value, so a non-finite number leaves the script's
        // own default in place.
        if (text)
            Report(wrong + ". Expected float, you supplied string");
        else
            global->value = ossel::FloatToSlot(numbers.Finite(value, pending.name, ossel::SlotToFloat(global->value)));
    } else if (type == ossel::CTypes::String) {
        // Only integer and floating values are refused. Any other value type is converted with
        // ToString into a new string object made in the virtual machine.
        if (value.GetType() == CConfigValue::TYPE_INT)
            Report(wrong + ". Expected string, you supplied integer");
        else if (value.GetType() == CConfigValue::TYPE_FLOAT || value.GetType() == CConfigValue::TYPE_DOUBLE)
            Report(wrong + ". Expected string, you supplied float");
        else
            global->value = ossel::PtrToSlot(ossel::NewString(ossel::GetVirtualMachine(), value.ToString()));
    }
    // True whenever the variable exists, even if its value was refused with a report. Callers use
    // the result only to tell unknown keys from known ones.
    return true;
}

void FireEvent(ossel::CScript* script, const char* name) {
    // A null script is skipped silently, so objects without scripts take no events.
    if (script) ossel::CallScriptFunction(script, name, ossel::NoArgs, true);
}

struct TPointKeys {
    // Keys missing from a section stay 0.
    float x = 0.0f, y = 0.0f, z = 0.0f, rotation = 0.0f, strength = 0.0f;
};

// The keys of a point section; other keys are reported and the point is still made.
TPointKeys ReadPointSection(const CConfigSection& section, bool withRotation, bool withStrength, std::string* name,
                            const TMissionNumbers& numbers) {
    // Only the first value of each key is read. A repeated key overwrites the earlier one, so the
    // last occurrence wins.
    TPointKeys keys;
    CConfigPropertyRange properties = section.GetPropertyRange();
    while (const CConfigProperty* property = NextConfigProperty(properties)) {
        // Keys are compared lowercased, so "X" and "x" both set x.
        const std::string key = ToLowerCopy(property->name);
        const CConfigValue& value = property->GetValue(0);
        if (key == "x")
            keys.x = numbers.Finite(value, key, keys.x);
        else if (key == "y")
            keys.y = numbers.Finite(value, key, keys.y);
        else if (key == "z")
            keys.z = numbers.Finite(value, key, keys.z);
        else if (withRotation && key == "rotation")
            keys.rotation = numbers.Finite(value, key, keys.rotation);
        else if (withStrength && key == "strength")
            keys.strength = numbers.Finite(value, key, keys.strength);
        else if (name && key == "name")
            *name = value.ToString();
        else
            Report("unknown key name: " + key);
    }
    // A name key counts only when the caller passes a target. Stream points and stream disablers
    // pass none, so a name key there is reported as unknown.
    return keys;
}

struct TIslandKeys {
    std::string model, name;
    // Position and angles default to 0. Every scale defaults to 1, so a section without scale keys
    // gives an unscaled island.
    float x = 0.0f, y = 0.0f, z = 0.0f, rotation = 0.0f, angle1 = 0.0f, angle2 = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f, scaleZ = 1.0f, scale = 1.0f;
    bool requiredInScript = false;
    // -1 marks "no groupsize key" for ApplyGroupOffsets.
    std::int32_t groupSize = -1;
    std::vector<float> groupZ;
    // Keys this reader does not know, kept for the script variables of a live island or the editor
    // keys of the other kinds.
    std::vector<TNamedConfigValue> pending;
};

// The model is lowercased so later comparisons with lowercase literals match, while the name is
// kept as written. Each groupz key is appended in file order. A non-finite groupz becomes 0 but
// still counts, so ApplyGroupOffsets' count check is unaffected.
TIslandKeys ReadIslandKeys(const CConfigSection& section, const TMissionNumbers& numbers) {
    TIslandKeys keys;
    CConfigPropertyRange properties = section.GetPropertyRange();
    while (const CConfigProperty* property = NextConfigProperty(properties)) {
        const std::string key = ToLowerCopy(property->name);
        const CConfigValue& value = property->GetValue(0);
        if (key == "model")
            keys.model = ToLowerCopy(value.ToString());
        else if (key == "name")
            keys.name = value.ToString();
        else if (key == "x")
            keys.x = numbers.Finite(value, key, keys.x);
        else if (key == "y")
            keys.y = numbers.Finite(value, key, keys.y);
        else if (key == "z")
            keys.z = numbers.Finite(value, key, keys.z);
        else if (key == "rotation")
            keys.rotation = numbers.Finite(value, key, keys.rotation);
        else if (key == "angle1")
            keys.angle1 = numbers.Finite(value, key, keys.angle1);
        else if (key == "angle2")
            keys.angle2 = numbers.Finite(value, key, keys.angle2);
        else if (key == "scalex")
            keys.scaleX = numbers.Finite(value, key, keys.scaleX);
        else if (key == "scaley")
            keys.scaleY = numbers.Finite(value, key, keys.scaleY);
        else if (key == "scalez")
            keys.scaleZ = numbers.Finite(value, key, keys.scaleZ);
        else if (key == "scale")
            keys.scale = numbers.Finite(value, key, keys.scale);
        else if (key == "requiredinscript")
            keys.requiredInScript = value.ToBool();
        else if (key == "groupsize")
            keys.groupSize = value.ToInt();
        else if (key == "groupz")
            keys.groupZ.push_back(numbers.Finite(value, key, 0.0f));
        else
            keys.pending.push_back({property->name, value});
    }
    return keys;
}

// The fixed `ed` keys of stored islands and island particle emitters.
struct TEditorKeys {
    std::string particleName;
    // Defaults of 1 give an untinted, opaque stored island when no colour keys are present.
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    float multiplier = 1.0f;
    float particleScale = 1.0f;
};

// Colour channels are read as integers on a 0..255 scale and divided by 255, so 128 becomes about
// 0.502. The value is not clamped here. The two health bar keys are accepted without effect; every
// other unknown key is reported.
TEditorKeys ReadEditorKeys(const std::vector<TNamedConfigValue>& pending, const TMissionNumbers& numbers) {
    TEditorKeys keys;
    for (const TNamedConfigValue& entry : pending) {
        const std::string key = ToLowerCopy(entry.name);
        const CConfigValue& value = entry.value;
        if (key == "edparticlename")
            keys.particleName = value.ToString();
        else if (key == "edcolorred")
            keys.red = static_cast<float>(value.ToInt()) / 255.0f;
        else if (key == "edcolorgreen")
            keys.green = static_cast<float>(value.ToInt()) / 255.0f;
        else if (key == "edcolorblue")
            keys.blue = static_cast<float>(value.ToInt()) / 255.0f;
        else if (key == "edcoloralpha")
            keys.alpha = static_cast<float>(value.ToInt()) / 255.0f;
        else if (key == "edcolormultiplier")
            keys.multiplier = numbers.Finite(value, key, keys.multiplier);
        else if (key == "edparticlescale")
            keys.particleScale = numbers.Finite(value, key, keys.particleScale);
        else if (key != "edhealthbarsizex" && key != "edhealthbarsizey")
            Report("Unknown property in island: " + key);
    }
    return keys;
}

// The script's globals whose names begin with "ed", in the script's order.
void AddEditorVariables(CConfigSection& section, ossel::CScript* script) {
    // A null script adds nothing. Otherwise the order of the written keys follows the script's
    // global list.
    if (!script) return;
    for (const ossel::GlobalVariable& global : script->globals) {
        const std::string name = script->GetStringConstant(global.nameIndex);
        // The prefix test is case-sensitive: only names starting with a lowercase "ed" are
        // written.
        if (name.size() < 2 || name.compare(0, 2, "ed") != 0) continue;
        const ossel::CType* type = global.type;
        if (type == ossel::CTypes::Integer) {
            AddProperty(section, name.c_str(), {IntValue(ossel::SlotToInt(global.value))});
        } else if (type == ossel::CTypes::Float) {
            AddProperty(section, name.c_str(), {FloatValue(ossel::SlotToFloat(global.value))});
        } else if (type == ossel::CTypes::String) {
            // A null string slot is written as empty text rather than skipped, so the key is still
            // present when the file is read back.
            const auto* text = ossel::SlotToPtr<ossel::CStringObject>(global.value);
            AddProperty(section, name.c_str(), {TextValue(text ? std::string(text->View()) : std::string())});
        } else if (type == ossel::CTypes::Boolean) {
            // Booleans are saved as the integers 0 or 1. OfferVariable reads them back through
            // ToBool.
            AddProperty(section, name.c_str(), {IntValue(ossel::SlotToInt(global.value) != 0 ? 1 : 0)});
        }
    }
}

}  // namespace

// Returns 1 once the file has been read, even if some sections were reported. Returns 0 only when
// the file cannot be found or parsed, and both of those cases report "not found".
std::int32_t CGame::LoadMissionConfig(const std::string& name) {
    const double start = GetLoadingTime();
    CDirLoader* loader = ei.dirLoader;
    // A missing directory loader gives an invalid handle, which takes the not-found path.
    const CFileHandle fh = loader ? loader->FindFile(name) : CFileHandle{};
    if (!fh.Valid()) {
        Report("Mission config file not found: " + name);
        return 0;
    }
    const TConfigTree root = ReadConfigFile(loader, fh, name);
    if (!root) {
        Report("Mission config file not found: " + name);
        return 0;
    }
    // The time is logged for reading and parsing only, before any object is made.
    LogLoadingTime(start, "   - mission config load%parse");

    // Every island mesh the file names is read in one batch before the first island is made.
    std::set<std::string> meshes;
    // The first pass looks at island sections only, and within each at its first model key.
    CConfigSectionRange sections = root->GetChildRange();
    while (const CConfigSection* section = NextConfigSection(sections)) {
        if (ToLowerCopy(section->name) != "island") continue;
        const CConfigProperty* model = nullptr;
        CConfigPropertyRange properties = section->GetPropertyRange();
        while (const CConfigProperty* property = NextConfigProperty(properties)) {
            if (ToLowerCopy(property->name) == "model") {
                model = property;
                break;
            }
        }
        if (!model) continue;
        const std::string lower = ToLowerCopy(model->GetValue(0).ToString());
        // For example, a model of "Rock_A" becomes the mesh name "rock_a_root". A mesh unknown to
        // the island index is reported and left out of the precache, but its section is still read
        // in the second pass.
        const std::string mesh = lower + "_root";
        if (gApp && gApp->islandIndex && gApp->islandIndex->models.count(mesh) != 0)
            meshes.insert(mesh);
        else
            Report("island with wrong model: " + lower);
    }
    // Precaching happens before the second pass, so no island is created before its mesh batch is
    // loaded.
    if (gApp) gApp->PrecacheIslands(meshes);

    const TMissionNumbers numbers{name};
    // The section range is restarted for the second pass, which creates objects in file order.
    sections = root->GetChildRange();
    while (const CConfigSection* section = NextConfigSection(sections)) {
        // Section names are compared lowercased, so "NavPoint" and "navpoint" are the same
        // section.
        const std::string kind = ToLowerCopy(section->name);
        if (kind == "navpoint") {
            std::string pointName;
            const TPointKeys p = ReadPointSection(*section, true, false, &pointName, numbers);
            CreateNavPoint(p.x, p.y, p.z, p.rotation, pointName);
        } else if (kind == "streampoint") {
            // Stream points take a rotation and a strength; stream disablers below take only a
            // position.
            const TPointKeys p = ReadPointSection(*section, true, true, nullptr, numbers);
            CreateStreamPoint(p.x, p.y, p.z, p.rotation, p.strength);
        } else if (kind == "streamdisabler") {
            const TPointKeys p = ReadPointSection(*section, false, false, nullptr, numbers);
            CreateStreamDisabler(p.x, p.y, p.z);
        } else if (kind == "island") {
            ReadIslandSection(*section, name);
        } else if (kind == "actor") {
            ReadActorSection(*section, name);
        } else if (kind == "tide") {
            ReadTideSection(*section, name);
        } else {
            Report("unknown section name: " + kind);
        }
    }
    // Unknown sections have only been reported, so the load still counts as done.
    return 1;
}

// Each island section becomes one of three things. Script-required islands and border pieces
// become live islands. The particle emitter model becomes an emitter entry. Every other model
// becomes a stored island.
void CGame::ReadIslandSection(const CConfigSection& section, const std::string& fileName) {
    const TMissionNumbers numbers{fileName};
    TIslandKeys keys = ReadIslandKeys(section, numbers);
    if (keys.requiredInScript || IsBorderPiece(keys.model)) {
        CIsland* island =
            CreateIsland(keys.x, keys.y, keys.z, keys.model, keys.name, keys.rotation, keys.angle1, keys.angle2);
        // A failed CreateIsland drops the section with no report here.
        if (!island) return;
        island->requiredInScript = keys.requiredInScript;
        ApplyGroupOffsets(island->model, keys.groupSize, keys.groupZ, keys.name);
        // Here a scale of 0 is taken as 1. For example, scale 0 with scaleX 2 gives an x scale of
        // 2. The emitter and stored paths below multiply by scale directly.
        const float s = keys.scale == 0.0f ? 1.0f : keys.scale;
        island->SetScale(s * keys.scaleX, s * keys.scaleY, s * keys.scaleZ);
        // The node is updated after scaling, and only when both the engine and the model exist.
        if (ei.eng && island->model) ei.eng->UpdateNode(island->model, false, false);
        // Keys that no script variable takes are the editor's own and go silently.
        for (const TNamedConfigValue& pending : keys.pending) OfferVariable(island->GetScript(), pending, numbers);
        // The event fires only after every pending key has been offered, so the script sees the
        // final values.
        FireEvent(island->GetScript(), "OnEditorVariablesUpdate");
        return;
    }
    // For the non-live kinds the leftover keys are read as editor keys, and unknown ones are
    // reported.
    const TEditorKeys ed = ReadEditorKeys(keys.pending, numbers);
    if (keys.model == "island_particleemitter") {
        // An emitter with no edparticlename key has nothing to spawn, so it is reported and
        // dropped.
        if (ed.particleName.empty()) {
            Report("Missing particle name for island_particleemitter " + keys.name);
            return;
        }
        // For example, scale 2, particle scale 0.5 and scaleX 3 give an emitter x scale of 3.
        const float s = keys.scale * ed.particleScale;
        islandEmitters.push_back({ed.particleName, keys.x, keys.y, keys.z, keys.rotation, keys.angle1, keys.angle2,
                                  s * keys.scaleX, s * keys.scaleY, s * keys.scaleZ});
        return;
    }
    // A section with no model key makes nothing.
    if (keys.model.empty()) return;
    TStoredIslandPlacement placement;
    // The multiplier brightens the colour channels but not alpha. For example, edcolorred 255 with
    // multiplier 2 gives a red tint of 2.0.
    placement.tint = D3DXVECTOR4(ed.red * ed.multiplier, ed.green * ed.multiplier, ed.blue * ed.multiplier, ed.alpha);
    placement.position = D3DXVECTOR3(keys.x, keys.y, keys.z);
    placement.scale = D3DXVECTOR3(keys.scale * keys.scaleX, keys.scale * keys.scaleY, keys.scale * keys.scaleZ);
    placement.rotation = keys.rotation;
    placement.angle1 = keys.angle1;
    placement.angle2 = keys.angle2;
    // The name "nocollision", in any capitals, turns off collision for the stored island.
    placement.noCollision = ToLowerCopy(keys.name) == "nocollision";
    // The game owns what it returns; a model that does not exist gives none.
    TStoredIsland* stored = CreateStoredIsland(keys.model, placement);
    // Group offsets use the stored island's node in the same way live islands use their model.
    if (stored) ApplyGroupOffsets(stored->node, keys.groupSize, keys.groupZ, keys.name);
}

// Reads the fixed keys first and keeps the rest as pending. The pending keys are offered to the
// new actor's script only after the actor exists.
void CGame::ReadActorSection(const CConfigSection& section, const std::string& fileName) {
    const TMissionNumbers numbers{fileName};
    std::string className, actorName;
    float x = 0.0f, y = 0.0f, rotation = 0.0f, radius = 0.0f, width = 0.0f, length = 0.0f;
    std::vector<TNamedConfigValue> pending;
    CConfigPropertyRange properties = section.GetPropertyRange();
    while (const CConfigProperty* property = NextConfigProperty(properties)) {
        const std::string key = ToLowerCopy(property->name);
        const CConfigValue& value = property->GetValue(0);
        if (key == "class")
            className = value.ToString();
        else if (key == "name")
            actorName = value.ToString();
        else if (key == "x")
            x = numbers.Finite(value, key, x);
        else if (key == "y")
            y = numbers.Finite(value, key, y);
        else if (key == "z")
            continue;  // the class gives the actor its height
        else if (key == "rotation")
            rotation = numbers.Finite(value, key, rotation);
        else if (key == "radius")
            radius = numbers.Finite(value, key, radius);
        else if (key == "width")
            width = numbers.Finite(value, key, width);
        else if (key == "length")
            length = numbers.Finite(value, key, length);
        else
            pending.push_back({property->name, value});
    }
    // Without a class key, or when CreateActor gives nothing, the section is dropped, and its
    // pending keys go unreported.
    CActor* actor = className.empty() ? nullptr : CreateActor(className);
    if (!actor) return;
    // Only x and y come from the file; the height stays as the created actor had it.
    actor->SetPosition3(x, y, actor->position.z);
    actor->SetRotation(rotation);
    // The desired rotation is set to the same value, so both rotations agree from the start.
    actor->rotationDesired = rotation;
    actor->name = actorName;
    for (const TNamedConfigValue& entry : pending)
        if (!OfferVariable(actor->GetScript(), entry, numbers)) Report("unknown key name: " + entry.name);
    ApplyActorSize(*actor, radius, width, length);
    // The record keeps the file's x, y and rotation with the class height. SaveMissionConfig
    // writes these values back.
    AddMissionActorRecord(actor, x, y, actor->position.z, rotation);
    // OnMissionActorLoaded fires before OnEditorVariablesUpdate, both after the variables and the
    // size are set.
    FireEvent(actor->GetScript(), "OnMissionActorLoaded");
    FireEvent(actor->GetScript(), "OnEditorVariablesUpdate");
}

// Which sizes apply depends on the type code. Actors of other types ignore all three values.
void CGame::ApplyActorSize(CActor& actor, float radius, float width, float length) {
    const std::int32_t kind = actor.GetTypeCode();
    if (kind == TYPE_VOLUME || kind == TYPE_TRIGGER) {
        auto* volume = dynamic_cast<CVolume*>(&actor);
        if (volume && volume->IsRectangular()) {
            actor.width = width;
            actor.length = length;
            // A rectangular volume's radius is half its diagonal. For example, width 6 and length
            // 8 give sqrt(9 + 16) = 5.
            actor.radius = std::sqrt((width / 2.0f) * (width / 2.0f) + (length / 2.0f) * (length / 2.0f));
        } else {
            actor.radius = radius;
        }
    } else if (kind == TYPE_BLOCKVOLUME || kind == TYPE_AIBLOCKVOLUME) {
        actor.width = width;
        actor.length = length;
        // Collision is built only after width and length are set, so it takes the file's size.
        if (auto* block = dynamic_cast<CRectVolumeWithCollision*>(&actor)) block->CreateCollision();
    }
}

void CGame::ReadTideSection(const CConfigSection& section, const std::string& fileName) {
    const TMissionNumbers numbers{fileName};
    // The tide joins the game's tides list before its keys are read, so a section without keys
    // still adds a tide. Unknown keys are ignored without a report.
    auto* tide = new CTide();
    tides.push_back(tide);
    CConfigPropertyRange properties = section.GetPropertyRange();
    while (const CConfigProperty* property = NextConfigProperty(properties)) {
        const std::string key = ToLowerCopy(property->name);
        const CConfigValue& value = property->GetValue(0);
        if (key == "texturename")
            tide->textureName = value.ToString();
        else if (key == "udelta")
            tide->uSpeed = numbers.Finite(value, key, tide->uSpeed);
        else if (key == "vdelta")
            tide->vSpeed = numbers.Finite(value, key, tide->vSpeed);
        else if (key == "udensity")
            tide->uDensity = numbers.Finite(value, key, tide->uDensity);
        else if (key == "vdensity")
            tide->vDensity = numbers.Finite(value, key, tide->vDensity);
        else if (key == "okraj")
            tide->endLength = numbers.Finite(value, key, tide->endLength);
        else if (key == "opacity")
            tide->opacity = numbers.Finite(value, key, tide->opacity);
        else if (key == "point")
            tide->points.push_back({numbers.Finite(property->GetValue(0), key, 0.0f),
                                    numbers.Finite(property->GetValue(1), key, 0.0f),
                                    numbers.Finite(property->GetValue(2), key, 0.0f)});
    }
    // The tide is built once, after all its points are in.
    tide->Build();
}

// Sets offset before any failure check, so callers get it even when 0 is returned. Returns 1 only
// when the file was written and committed.
std::int32_t CGame::SaveMissionConfig(D3DXVECTOR2& offset, const std::string& name) {
    // The level's offset from its border points: the writer centres the level on the origin.
    offset = D3DXVECTOR2(0.0f, 0.0f);
    // The box of nav points whose names start with "border", in any capitals.
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    std::int32_t borders = 0;
    for (const auto& [key, point] : markers.navPoints) {
        if (!StartsWithNoCase(point->name, "border")) continue;
        const D3DXVECTOR3& p = point->position;
        // The first border point sets the box; each later one widens it.
        if (borders++ == 0) {
            minX = maxX = p.x;
            minY = maxY = p.y;
        } else {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (borders >= 2) {
        // The offset is minus the box's centre. For example, borders at x 10 and 30 and y 0 and 20
        // give an offset of (-20, -10). An offset of length 1 or less is dropped to zero.
        offset = D3DXVECTOR2(-(minX + maxX) / 2.0f, -(minY + maxY) / 2.0f);
        if (std::sqrt(offset.x * offset.x + offset.y * offset.y) <= 1.0f) offset = D3DXVECTOR2(0.0f, 0.0f);
    }

    // Checked before anything is built, so a name that is not a plain file name writes nothing.
    if (!IsPlainFileName(name)) {
        Report("Mission config file can not be created (script file not found): " + name);
        return 0;
    }

    TConfigTree root(new CConfigSection(), &DeleteConfigSection);
    // Only x and y are shifted by the offset; z is written as stored.
    for (const auto& [key, point] : markers.navPoints) {
        CConfigSection* s = root->AddSection("navpoint");
        AddProperty(*s, "name", {TextValue(point->name)});
        AddProperty(*s, "x", {FloatValue(point->position.x + offset.x)});
        AddProperty(*s, "y", {FloatValue(point->position.y + offset.y)});
        AddProperty(*s, "z", {FloatValue(point->position.z)});
        AddProperty(*s, "rotation", {FloatValue(point->rotation)});
    }
    for (const auto& point : markers.streamPoints) {
        CConfigSection* s = root->AddSection("streampoint");
        AddProperty(*s, "x", {FloatValue(point->position.x + offset.x)});
        AddProperty(*s, "y", {FloatValue(point->position.y + offset.y)});
        AddProperty(*s, "z", {FloatValue(point->position.z)});
        AddProperty(*s, "rotation", {FloatValue(point->rotation)});
        AddProperty(*s, "strength", {FloatValue(point->strength)});
    }
    for (const auto& disabler : markers.streamDisablers) {
        CConfigSection* s = root->AddSection("streamdisabler");
        AddProperty(*s, "x", {FloatValue(disabler->position.x + offset.x)});
        AddProperty(*s, "y", {FloatValue(disabler->position.y + offset.y)});
        AddProperty(*s, "z", {FloatValue(disabler->position.z)});
    }
    // Each actor's script is asked for its class: whatever that script ends or lists meanwhile, the record is
    // a copy and the actor is held until its section is written.
    for (std::size_t i = 0; i < markers.missionActors.size(); ++i) {
        const TMissionActorRecord record = markers.missionActors[i];
        CActor* actor = record.actor;
        if (!actor) continue;
        // Holds the actor while its script runs, for as long as this iteration lasts.
        const CKeepAlive keepActor(actor);
        CConfigSection* s = root->AddSection("actor");
        std::string gameClass;
        // The game class comes from the script's GetGameClassName and is written as the "class"
        // key that ReadActorSection passes to CreateActor.
        CallScriptFunctionString(actor->GetScript(), "GetGameClassName", gameClass);
        AddProperty(*s, "name", {TextValue(actor->name)});
        AddProperty(*s, "class", {TextValue(gameClass)});
        // The record's position is written, not the actor's current one.
        AddProperty(*s, "x", {FloatValue(record.x + offset.x)});
        AddProperty(*s, "y", {FloatValue(record.y + offset.y)});
        AddProperty(*s, "z", {FloatValue(record.z)});
        AddProperty(*s, "rotation", {FloatValue(record.rotation)});
        const std::int32_t kind = actor->GetTypeCode();
        // The same type tests as ApplyActorSize, so the keys written here are the ones read back
        // on load.
        if (kind == TYPE_VOLUME || kind == TYPE_TRIGGER) {
            auto* volume = dynamic_cast<CVolume*>(actor);
            if (volume && volume->IsRectangular()) {
                AddProperty(*s, "width", {FloatValue(actor->width)});
                AddProperty(*s, "length", {FloatValue(actor->length)});
            } else {
                AddProperty(*s, "radius", {FloatValue(actor->radius)});
            }
        } else if (kind == TYPE_BLOCKVOLUME || kind == TYPE_AIBLOCKVOLUME) {
            AddProperty(*s, "width", {FloatValue(actor->width)});
            AddProperty(*s, "length", {FloatValue(actor->length)});
        }
        AddEditorVariables(*s, actor->GetScript());
    }
    for (CIsland* island : islands) {
        CConfigSection* s = root->AddSection("island");
        AddProperty(*s, "name", {TextValue(island->name)});
        AddProperty(*s, "model", {TextValue(island->modelName)});
        // Written as 0 or 1; ReadIslandKeys reads it back through ToBool.
        AddProperty(*s, "requiredInScript", {IntValue(island->requiredInScript ? 1 : 0)});
        AddProperty(*s, "x", {FloatValue(island->position.x + offset.x)});
        AddProperty(*s, "y", {FloatValue(island->position.y + offset.y)});
        AddProperty(*s, "z", {FloatValue(island->position.z)});
        AddProperty(*s, "rotation", {FloatValue(island->rotation)});
        AddProperty(*s, "angle1", {FloatValue(island->angle1)});
        AddProperty(*s, "angle2", {FloatValue(island->angle2)});
        // No "scale" key is written, so on load the default scale of 1 multiplies these.
        AddProperty(*s, "scaleX", {FloatValue(island->scale[0])});
        AddProperty(*s, "scaleY", {FloatValue(island->scale[1])});
        AddProperty(*s, "scaleZ", {FloatValue(island->scale[2])});
        if (const CGroupedMeshNode* group = GroupedChild(island->model)) {
            // Written in group order with one groupZ key per group, so a reload finds the counts
            // equal in ApplyGroupOffsets.
            AddProperty(*s, "groupSize", {IntValue(static_cast<std::int32_t>(group->groupData.size()))});
            for (const D3DXVECTOR4& g : group->groupData) AddProperty(*s, "groupZ", {FloatValue(g.z)});
        }
        AddEditorVariables(*s, island->GetScript());
    }
    for (const CTide* tide : tides) {
        CConfigSection* s = root->AddSection("tide");
        AddProperty(*s, "texturename", {TextValue(tide->textureName)});
        AddProperty(*s, "udelta", {FloatValue(tide->uSpeed)});
        AddProperty(*s, "vdelta", {FloatValue(tide->vSpeed)});
        AddProperty(*s, "udensity", {FloatValue(tide->uDensity)});
        AddProperty(*s, "vdensity", {FloatValue(tide->vDensity)});
        AddProperty(*s, "okraj", {FloatValue(tide->endLength)});
        AddProperty(*s, "opacity", {FloatValue(tide->opacity)});
        for (const TTidePoint& p : tide->points)
            AddProperty(*s, "point", {FloatValue(p.x + offset.x), FloatValue(p.y + offset.y), FloatValue(p.halfWidth)});
    }

    // The file goes beside its mission script unless the loader already knows one of that name; either
    // way only a file on disk is rewritten, whole, through a temporary file.
    CDirLoader* loader = ei.dirLoader;
    std::filesystem::path target;
    if (loader) {
        // A file the loader already knows is rewritten in place. If it has no disk path, target
        // stays empty and the save fails below.
        if (const CFileHandle fh = loader->FindFile(name); fh.Valid() && !fh->diskPath.empty()) {
            target = fh->diskPath;
        } else if (!fh.Valid()) {
            std::string directory, base, extension;
            SplitPath(name, directory, base, extension);
            // The search uses the base name with ".sc". The new file goes in that script's
            // directory, joined with the full name given.
            const CFileHandle script = loader->FindFile(base + ".sc");
            if (!script.Valid() || script->diskPath.empty()) {
                Report("Mission config file can not be created (script file not found): " + name);
                return 0;
            }
            target = std::filesystem::path(script->diskPath).parent_path() / name;
        }
    }
    // Also reached when there is no directory loader.
    if (target.empty()) {
        Report("Mission config file not found: " + name);
        return 0;
    }
    std::ostringstream out;
    root->Write(out, 0);
    // The text is written whole and then committed. If either step fails, nothing is added to the
    // loader and 0 is returned.
    CReplacementFile file(target);
    if (!file.Write(out.str()) || !file.Commit()) {
        Report("Mission config file not found: " + name);
        return 0;
    }
    // The loader measures the file again at its next read: a size it knew is the old file's.
    if (const CFileHandle written = loader->FindFile(name); written.Valid())
        written->size = -1;
    else
        loader->AddFile(target.string(), -1);
    // Success: the file is on disk and the loader knows of it with its size still to be measured.
    return 1;
}
