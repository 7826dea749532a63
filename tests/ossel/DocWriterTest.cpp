/*
 * Checks the XML documentation written from interface definitions: how members fall into section
 * elements, where properties go relative to methods, which parameter and return texts are kept,
 * the class element with its base, and the whole manual against a stored copy. Each case binds
 * members of CDocScratch through a Def, attaches texts with the Add calls that follow a binding,
 * and compares the string that WriteDocXml appends to.
 */
#include "ossel/DocWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "BindingFixture.h"
#include "support/TempDir.h"

namespace {

using namespace bindtest;

// An unregistered class whose tables take the bindings of the documentation cases below; every case uses
// names of its own, since the tables live for the whole process.
class CDocScratch : public CScriptableClass {
public:
    // The fields are bound only as properties, and the methods only as methods, of the cases
    // below. None of them is ever run.
    int a = 0;
    int b = 0;
    int F0() { return 0; }
    void F2(int, float) {}
    // V has the shape that VarMethod binds here. Its documentation shows its parameters only as a
    // single "..." entry.
    int V(int, const intptr_t*, ossel::CType* const*) { return 0; }
};

using Def = ossel::CInterfaceDefinition<CDocScratch>;

class DocWriterTest : public ::testing::Test {
protected:
    // Registers the fixture classes, so that the lookups by name in ClassElements find CBindLeaf
    // and its base.
    void SetUp() override { EnsureRegistered(); }
};

// The section texts are static, so they live at least as long as the tables that take them.
// Consecutive members under the same section share one element. Going back to kA after kB opens a
// third element instead of joining the first.
TEST_F(DocWriterTest, MembersAreGroupedBySectionIdentity) {
    static const char kA[] = "A";
    static const char kB[] = "B";
    Def def;
    def.SetSection(kA);
    def.Method("s1", &CDocScratch::F0, "one");
    def.Method("s2", &CDocScratch::F0, "two");
    def.SetSection(kB);
    def.Method("s3", &CDocScratch::F0, "three");
    def.SetSection(kA);
    def.Method("s4", &CDocScratch::F0, "four");
    std::string doc;
    def.WriteDocXml(doc);
    EXPECT_EQ(doc,
              "\t<section description=\"A\">\n"
              "\t\t<method name=\"s1\" return=\"int\">\n\t\t\t<description>one</description>\n\t\t</method>\n"
              "\t\t<method name=\"s2\" return=\"int\">\n\t\t\t<description>two</description>\n\t\t</method>\n"
              "\t</section>\n"
              "\t<section description=\"B\">\n"
              "\t\t<method name=\"s3\" return=\"int\">\n\t\t\t<description>three</description>\n\t\t</method>\n"
              "\t</section>\n"
              "\t<section description=\"A\">\n"
              "\t\t<method name=\"s4\" return=\"int\">\n\t\t\t<description>four</description>\n\t\t</method>\n"
              "\t</section>\n");
}

// p1 is bound before pa, yet the property is written first inside the shared "Members" section.
// The parameter text given after the property leaves no trace in the output.
TEST_F(DocWriterTest, PropertiesComeFirstAndShareAnAdjacentSectionWithMethods) {
    Def def;  // default section "Members" for everything
    def.Method("p1", &CDocScratch::F0, "m");
    def.Property("pa", &CDocScratch::a, "pa text");
    def.AddParamDoc("ignored", "after a property nothing is documented");
    std::string doc;
    def.WriteDocXml(doc);
    EXPECT_EQ(doc,
              "\t<section description=\"Members\">\n"
              "\t\t<prop name=\"pa\" type=\"int\">\n\t\t\t<description>pa text</description>\n\t\t</prop>\n"
              "\t\t<method name=\"p1\" return=\"int\">\n\t\t\t<description>m</description>\n\t\t</method>\n"
              "\t</section>\n");
}

// q1 has two parameters but only one text: the first parameter gets a name and text, and the
// second only its type. The return text is written before the parameters. On the open list of q2,
// the parameter text is dropped and a single "..." entry stands for the parameters.
TEST_F(DocWriterTest, ParameterLines) {
    Def def;
    def.Method("q1", &CDocScratch::F2, "two params, one text");
    def.AddParamDoc("x", "the x");
    def.AddReturnDoc("nothing");
    def.VarMethod("q2", &CDocScratch::V, "open list");
    def.AddParamDoc("y", "ignored on an open list");
    std::string doc;
    def.WriteDocXml(doc);
    EXPECT_EQ(doc,
              "\t<section description=\"Members\">\n"
              "\t\t<method name=\"q1\" return=\"void\">\n"
              "\t\t\t<description>two params, one text</description>\n"
              "\t\t\t<return>nothing</return>\n"
              "\t\t\t<param type=\"int\" name=\"x\">the x</param>\n"
              "\t\t\t<param type=\"float\"/>\n"
              "\t\t</method>\n"
              "\t\t<method name=\"q2\" return=\"int\">\n"
              "\t\t\t<description>open list</description>\n"
              "\t\t\t<param type=\"...\"/>\n"
              "\t\t</method>\n"
              "\t</section>\n");
}

// A class with no members and no base gives an empty element. CBindLeaf lists CBindMid, its direct
// base. An unknown name appends nothing at all.
TEST_F(DocWriterTest, ClassElements) {
    std::string text;
    ossel::AppendClassXmlByName("CScriptableClass", text);
    EXPECT_EQ(text, "<class name=\"CScriptableClass\">\n</class>\n");  // no members, no base
    text.clear();
    ossel::AppendClassXmlByName("CBindLeaf", text);
    EXPECT_EQ(text, "<class name=\"CBindLeaf\">\n\t<inherits class=\"CBindMid\"/>\n</class>\n");
    text.clear();
    ossel::AppendClassXmlByName("CNoSuchClass", text);
    EXPECT_EQ(text, "");
}

// The whole manual, byte for byte, Windows-1250 texts included.
TEST_F(DocWriterTest, ManualMatchesGoldenFile) {
    skerrow::test::TempDir dir;
    std::string path = dir.Str() + "/manual.xml";
    ASSERT_TRUE(WriteScriptManual(path));
    std::string written = skerrow::test::ReadFile(path);
    // SKERROW_TEST_DIR locates the stored copy. The check for a non-empty copy keeps a missing
    // file from passing as an empty manual.
    std::string golden = skerrow::test::ReadFile(std::string(SKERROW_TEST_DIR) + "/fixtures/scriptManual.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);
    // The file ends right after the closing tag, with no trailing line end.
    EXPECT_EQ(written.substr(written.size() - 9), "</manual>");

    // Writing into a folder that does not exist returns false.
    EXPECT_FALSE(WriteScriptManual(dir.Str() + "/missing/folder/manual.xml"));
}

}  // namespace
