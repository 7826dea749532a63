// The island index and island group files, read apart from the scene.

#include "app/ObjectMeshes.h"

#include <cstdlib>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/ConfigTree.h"
#include "core/StringUtils.h"
#include "scene/GroupedMeshNode.h"

namespace {

// bool, int, float, double or text; anything else counts as 0.
float ValueAsFloat(const CConfigValue& v) {
    // Numeric types go through ToFloat and text through atof, so the text "2.5" gives 2.5 and text
    // that is not a number gives 0.
    switch (v.GetType()) {
        case CConfigValue::TYPE_BOOL:
        case CConfigValue::TYPE_INT:
        case CConfigValue::TYPE_FLOAT:
        case CConfigValue::TYPE_DOUBLE:
            return v.ToFloat();
        case CConfigValue::TYPE_STRING:
            return static_cast<float>(std::atof(v.GetString()));
        default:
            return 0.0f;
    }
}

}  // namespace

bool ParseIslandIndex(const std::uint8_t* data, std::size_t size, std::int64_t packageSize, TIslandIndexFile& out) {
    out = TIslandIndexFile();
    CByteReader reader(data, size);
    const std::int32_t headerBytes = reader.I32();
    const std::int32_t count = reader.I32();
    // An entry is at least its name's zero and two int32 values.
    constexpr std::size_t kMinEntry = 9;
    // The count is checked against the bytes left, at the minimum entry size, before any entry is
    // read; the header size must also be positive and lie within the package.
    if (!(SOFT_CHECK(REPORT_CRITICAL, reader.Ok() && headerBytes > 0 && headerBytes <= packageSize && count >= 0 &&
                                          reader.HasItems(static_cast<std::uint64_t>(count), kMinEntry))
          << kIslandIndexFile << ": header size " << headerBytes << " or entry count " << count
          << " does not fit the files")
             .Ok())
        return false;
    TIslandIndexFile result;
    result.headerBytes = headerBytes;
    for (std::int32_t i = 0; i < count; ++i) {
        TIslandIndexFile::TEntry e;
        e.name = std::string(reader.CString());
        e.offset = reader.I32();
        e.size = reader.I32();
        // A short entry fails the whole index and leaves out empty, since out was reset at the top
        // and result is moved in only on success.
        if (!(SOFT_CHECK(REPORT_CRITICAL, reader.Ok()) << kIslandIndexFile << ": entry " << i << " cut short").Ok())
            return false;
        // The end is summed in 64 bits so offset plus size cannot wrap: with a 16-byte header and
        // a 1000-byte package, offset 990 and size 20 end at 1010, and the entry is skipped.
        const bool inside =
            e.offset >= headerBytes && e.size > 0 && static_cast<std::int64_t>(e.offset) + e.size <= packageSize;
        if (!(SOFT_CHECK(REPORT_CRITICAL, inside) << kIslandIndexFile << ": record of " << e.name << " at " << e.offset
                                                  << ", " << e.size << " bytes, lies outside the package")
                 .Ok())
            continue;
        result.entries.push_back(std::move(e));
    }
    out = std::move(result);
    return true;
}

TGroupPlacement TIslandPlacement::ToGroupPlacement() const {
    TGroupPlacement p;
    p.modelName = modelName;
    // A position component or rotation equal to FLT_MAX becomes 0; the scale is copied as it
    // stands.
    const auto set = [](float v) { return v == FLT_MAX ? 0.0f : v; };
    p.position = D3DXVECTOR3(set(position[0]), set(position[1]), set(position[2]));
    p.rotation = set(rotation);
    p.scale = D3DXVECTOR3(scale[0], scale[1], scale[2]);
    return p;
}

bool ReadIslandGroup(const CConfigSection& root, const std::string& groupName, TIslandGroup& out) {
    out = TIslandGroup();
    const CConfigProperty* snap = root.FindProperty("snap");
    // A group without a snap property is refused, and out stays empty.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, snap != nullptr, "snapVal", "app", 0) << groupName).Ok()) return false;
    out.hasSnap = true;
    out.snap = snap->GetValue(0).ToInt() != 0;
    for (const CConfigSection* section : root.children) {
        if (section == nullptr) continue;
        // A child section with another name is reported but still read as a placement.
        SOFT_CHECK_SITE(REPORT_CRITICAL, section->name == "island", "sname==\"island\"", "app", 0).Verify();
        TIslandPlacement placement;
        for (const CConfigProperty* property : section->properties) {
            if (property == nullptr) continue;
            // Property names match in any letter case.
            const std::string name = ToLowerCopy(property->name);
            if (name == "modelname") {
                placement.modelName = property->GetValue(0).ToString();
            } else if (name == "position") {
                for (unsigned i = 0; i < 3; ++i) placement.position[i] = ValueAsFloat(property->GetValue(i));
            } else if (name == "rotation") {
                placement.rotation = ValueAsFloat(property->GetValue(0));
            } else if (name == "scalex" || name == "scaley" || name == "scalez") {
                // The last letter picks the axis: scalex gives index 0, scaley 1 and scalez 2.
                placement.scale[name.back() - 'x'] = property->GetValue(0).ToFloat();
            } else {
                (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", "app", 0) << "unknown property name: " << property->name)
                    .Verify();
            }
        }
        // A placement that fails HasValidData is reported and still added.
        SOFT_CHECK_SITE(REPORT_CRITICAL, placement.HasValidData(), "islandConfig.HasValidData()", "app", 0).Verify();
        out.placements.push_back(std::move(placement));
    }
    return true;
}
