/*
 * Checks the shared name table that maps text to a numeric NameId and back. The program's known
 * names hold fixed ids, and Names:: constants equal those ids. Lookup is exact, and text not seen
 * before is appended at the next free id. The table is process-wide, so the second test measures
 * growth from NameCount() instead of expecting absolute ids.
 */
#include "particles/NameTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Particle;

TEST(ParticleNameTable, ProgramNamesHoldFixedIdsInRegistrationOrder) {
    struct Case {
        NameId id;
        const char* text;
    };
    // The render interface's four come first, then the library's 62, then the enumerations' new names.
    const Case cases[] = {{0, ""},
                          {1, "MeshXOffset"},
                          {4, "SoftParticle"},
                          {5, "ParticleMode"},
                          {6, "Scale"},
                          {31, "Lifetime"},
                          {36, "EnumTimeSource"},
                          {66, "TickBMaxZ"},
                          {67, "ParticleTime"},
                          {84, "ParticleOneInvSrcAlpha"}};
    for (const Case& c : cases) {
        // Each name is checked both ways, and through both the const char* and the std::string
        // overload of NameToId, so every lookup path must agree with IdToName.
        EXPECT_EQ(IdToName(c.id), c.text) << c.id;
        EXPECT_EQ(NameToId(c.text), c.id) << c.text;
        EXPECT_EQ(NameToId(std::string(c.text)), c.id) << c.text;
    }
    EXPECT_EQ(Names::Scale, 6);
    EXPECT_EQ(Names::TickBMaxZ, 66);
    EXPECT_EQ(IdToName(Names::WindDirZ), "WindDirZ");
}

TEST(ParticleNameTable, LookupIsExactAndNewNamesAreAppendedInOrder) {
    const std::size_t before = NameCount();
    // Lookup is case-sensitive, so "scale" is not Scale: it is appended at id NameCount(). For
    // example, a table of 200 names gives lower = 200.
    const NameId lower = NameToId("scale");
    EXPECT_NE(lower, Names::Scale);
    EXPECT_EQ(lower, before);
    const NameId next = NameToId("NameTableTestSecond");
    EXPECT_EQ(next, before + 1);
    // A repeated lookup answers the id it was given before and does not append again, so the count
    // grows by exactly two.
    EXPECT_EQ(NameToId("scale"), lower);
    EXPECT_EQ(NameCount(), before + 2);
    EXPECT_EQ(IdToName(next), "NameTableTestSecond");
    // A null pointer maps to the Empty id instead of adding an entry.
    EXPECT_EQ(NameToId(static_cast<const char*>(nullptr)), Names::Empty);
    EXPECT_EQ(IdToName(static_cast<NameId>(65535)), "") << "an id the table never handed out";
}

}  // namespace
