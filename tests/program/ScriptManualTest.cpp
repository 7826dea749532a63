// The script manual as a reader meets it: well-formed XML in its declared Windows-1250 encoding, one class
// element per registered class with its script base and its members in registration order.

#include <expat.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptTables.h"
#include "ossel/DocWriter.h"
#include "ossel/RegisterClasses.h"

namespace {

struct TParam {
    std::string type, name;
};
struct TDocMember {
    char kind = 'p';
    std::string name, type, section, description;
    std::vector<TParam> params;
};
struct TDocClass {
    std::string name, inherits;
    std::vector<TDocMember> members;
};

// Windows-1250 to Unicode through the C library's converter; bytes the code page leaves undefined are -1.
int ConvertWindows1250(void*, XML_Encoding* info) {
    // Converts to UTF-32LE so that each byte yields one 32-bit code point, read at 316; if the C
    // library lacks the code page, XML_STATUS_ERROR makes expat refuse the document.
    iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        std::array<unsigned char, 4> out{};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = 1, outLeft = out.size();
        // Resets the converter's state before each byte, so that a byte that failed cannot carry
        // state into the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A byte counts only if the call did not fail and filled all four bytes of out; a byte
        // that produced nothing leaves outLeft at 4 and maps to -1.
        const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 0;
        // Little-endian assembly: output bytes 0x41, 0, 0, 0 give code point 0x41.
        info->map[byte] = ok ? static_cast<int>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : -1;
    }
    iconv_close(cd);
    // Every byte maps to one code point through map alone, so expat needs no convert callback for
    // multi-byte sequences and nothing to release.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// Expat calls this for any encoding name it does not know itself; only the exact, case-sensitive
// name "Windows-1250" is converted.
int UnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
    return std::strcmp(name, "Windows-1250") == 0 ? ConvertWindows1250(data, info) : XML_STATUS_ERROR;
}

// Expat handler state: Start builds classes and members as elements open, Text collects character
// data only while a description is open, and End closes that collection and the current section.
struct TReader {
    std::vector<TDocClass> classes;
    std::string section;
    std::string* text = nullptr;  // the character data being collected

    // Expat passes a null-terminated array of name and value pairs, hence the step of 2; a missing
    // attribute reads as "", the same as an empty one.
    static const char* Attribute(const XML_Char** attributes, const char* name) {
        for (int i = 0; attributes[i]; i += 2)
            if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
        return "";
    }
    static void Start(void* data, const XML_Char* element, const XML_Char** attributes) {
        auto& r = *static_cast<TReader*>(data);
        const std::string e = element;
        if (e == "class") {
            // A class starts with no base and no members; later inherits, prop, method,
            // description and param elements attach to the last class opened.
            r.classes.push_back({Attribute(attributes, "name"), "", {}});
        } else if (e == "inherits" && !r.classes.empty()) {
            r.classes.back().inherits = Attribute(attributes, "class");
        } else if (e == "section") {
            // This description is stamped into each member that opens until the section element
            // closes.
            r.section = Attribute(attributes, "description");
        } else if ((e == "prop" || e == "method") && !r.classes.empty()) {
            TDocMember m;
            m.kind = e == "prop" ? 'p' : 'm';
            m.name = Attribute(attributes, "name");
            // A method records its return attribute as its type; its parameters arrive later as
            // param elements.
            m.type = Attribute(attributes, e == "prop" ? "type" : "return");
            m.section = r.section;
            r.classes.back().members.push_back(m);
        } else if (e == "description" && !r.classes.empty() && !r.classes.back().members.empty()) {
            // Text appends every chunk until the description closes, since expat may split one
            // text over several calls.
            r.text = &r.classes.back().members.back().description;
        } else if (e == "param" && !r.classes.empty() && !r.classes.back().members.empty()) {
            // Parameters are appended in document order to the last member.
            r.classes.back().members.back().params.push_back(
                {Attribute(attributes, "type"), Attribute(attributes, "name")});
        }
    }
    static void End(void* data, const XML_Char* element) {
        auto& r = *static_cast<TReader*>(data);
        // Without this, the whitespace between later elements would be appended to the last
        // description.
        if (std::strcmp(element, "description") == 0) r.text = nullptr;
        // Members after the section closes get an empty section, which fails the "Members" check.
        if (std::strcmp(element, "section") == 0) r.section.clear();
    }
    static void Text(void* data, const XML_Char* s, int length) {
        auto& r = *static_cast<TReader*>(data);
        // Expat's text is not null-terminated, so the given length bounds the copy.
        if (r.text) r.text->append(s, static_cast<std::size_t>(length));
    }
};

// The manual of the program's classes, read; a parse error fails the test that asked.
const std::vector<TDocClass>& Manual() {
    // A function-local static: built once per process on first use and shared by every test; if
    // that first build failed, each later call sees the same empty list.
    static const std::vector<TDocClass> classes = [] {
        // The manual is written from the registered classes, so registration has to come first.
        scripttables::EnsureProgramClassesRegistered();
        // Through the file, as a reader of the manual gets it.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("scriptManual-" + std::to_string(::getpid()) + ".xml");
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a lambda that returns
        // a value; whatever was written is still read.
        EXPECT_TRUE(WriteScriptManual(file.string()));
        // Binary mode hands expat the bytes unchanged, so the file's own encoding declaration
        // decides how they are read.
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(file);
        TReader reader;
        // With no encoding forced, the document's declaration selects it, and Windows-1250 goes
        // through UnknownEncoding.
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &reader);
        XML_SetElementHandler(parser, &TReader::Start, &TReader::End);
        XML_SetCharacterDataHandler(parser, &TReader::Text);
        XML_SetUnknownEncodingHandler(parser, &UnknownEncoding, nullptr);
        // The whole text goes in one call marked final, so an element left open is an error as
        // well.
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR) {
            const auto line = XML_GetCurrentLineNumber(parser);
            ADD_FAILURE() << "the manual does not parse: " << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                          << line;
            // A manual that does not parse yields no classes instead of a partial list; the first
            // test's ASSERT_FALSE then fails as well.
            reader.classes.clear();
        }
        XML_ParserFree(parser);
        return reader.classes;
    }();
    return classes;
}

// Linear search that returns the first class with that name, or nullptr if the manual lacks it.
const TDocClass* FindClass(const std::string& name) {
    for (const TDocClass& c : Manual())
        if (c.name == name) return &c;
    return nullptr;
}

// nullptr for an unknown class or member; with two members of one name, the first is returned.
const TDocMember* FindMember(const char* className, const char* member) {
    const TDocClass* c = FindClass(className);
    if (!c) return nullptr;
    for (const TDocMember& m : c->members)
        if (m.name == member) return &m;
    return nullptr;
}

// Walks the script class table: each row's class must be in the manual with the row's base (null
// compared as ""), and its p and m entries in the order RegisteredMembers gives, which puts
// properties first.
TEST(ScriptManualTest, EveryClassInheritsAsListedAndListsItsMembersInRegistrationOrder) {
    ASSERT_FALSE(Manual().empty());
    const ossel::TScriptClassRow* rows = ossel::GetScriptClassRows();
    for (int i = 0; i < ossel::kScriptClassCount; ++i) {
        const TDocClass* c = FindClass(rows[i].name);
        ASSERT_NE(c, nullptr) << rows[i].name;
        EXPECT_EQ(c->inherits, rows[i].baseName ? rows[i].baseName : "") << rows[i].name;
        std::vector<std::string> documented, registered;
        // Kind and name, e.g. "m SetSeed", so that a property and a method with one name stay
        // distinct.
        for (const TDocMember& m : c->members) documented.push_back(std::string(1, m.kind) + " " + m.name);
        for (const auto& m : scripttables::RegisteredMembers(rows[i].name))
            registered.push_back(std::string(1, m.kind) + " " + m.name);
        EXPECT_EQ(documented, registered) << rows[i].name;
        // A variadic method's parameter list ends with the mark of any arguments.
        for (const auto& m : scripttables::RegisteredMembers(rows[i].name)) {
            // Variadic is read from the registered type, which MethodType writes as "ret(...)"
            // when the method has no parameter type list.
            if (m.kind != 'm' || m.type.find("(...)") == std::string::npos) continue;
            const TDocMember* doc = FindMember(rows[i].name, m.name.c_str());
            ASSERT_NE(doc, nullptr);
            ASSERT_FALSE(doc->params.empty()) << rows[i].name << "::" << m.name;
            // The manual marks a variadic method by a last param whose type is "...".
            EXPECT_EQ(doc->params.back().type, "...") << rows[i].name << "::" << m.name;
        }
    }
}

TEST(ScriptManualTest, EveryMemberHasATextInItsSection) {
    // The classes of the libraries below the game (application, GUI, sound, texts, the script engine's own
    // values) document themselves by their own rules and are not checked here.
    const std::vector<std::string> lower = {
        "string",
        "CApp",
        "CLBItem",
        "CGuiCreator",
        "CGuiObject",
        "CGuiRadar",
        "CGuiMenu",
        "CGuiButton",
        "CGuiText",
        "CGuiProgressBar",
        "CGuiCheckbox",
        "CGuiSelector",
        "CGuiSlider",
        "CScriptMath",
        "CVector",
        "CFloatArray",
        "CIntArray",
        "CStringArray",
        "CUniqueStringArray",
        "CStringWrap",
        "ZelmSoundEngine",
        "CSoundCueDestroyCallback",
        "CDialogue",
        "CDialogueSentence",
    };
    // Game classes whose members are documented with empty texts on purpose.
    const std::vector<std::string> untitled = {"CBeamActor", "CWeaponArray"};
    // Game classes whose subsystems are still writing their texts; trimmed as they land.
    const std::vector<std::string> pending = {
        "CController",
        "CAIController",
        "CAIControllerFixed",
        "CAIModule",
        "CAIModuleAttackFixed",
        "CAIModuleFollowFixed",
        "CAIModuleGotoFixed",
        "CAITarget",
        "CTargetArray",
        "CActorArray",
        "CLNOArray",
        "CVolume",
        "CTriggerRect",
        "CBlockVolume",
        "CInventory",
        "CInventoryItem",
        "CPlayer",
        "CPlayerShip",
    };
    // Linear membership test over a short list.
    const auto listed = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (const TDocClass& c : Manual()) {
        // Classes in lower or pending are skipped entirely, for both the text check and the
        // section check.
        if (listed(lower, c.name) || listed(pending, c.name)) continue;
        for (const TDocMember& m : c.members) {
            // Untitled classes skip only the text check; their members must still sit in the
            // "Members" section.
            if (!listed(untitled, c.name)) {
                EXPECT_FALSE(m.description.empty()) << c.name << "::" << m.name << " has no text";
            }
            // The section is the description attribute of the enclosing section element, so a
            // member outside any section fails here with "".
            EXPECT_EQ(m.section, "Members") << c.name << "::" << m.name;
        }
    }
    // The game world's own classes keep every member in one section.
    for (const char* name :
         {"CScriptableClassWithScript", "CGameClass", "CLocatedNamedObject", "CScriptRand", "CGridIterator", "CGame"}) {
        // Unlike the loop above, which sees only classes present in the manual, these six must be
        // present as well.
        const TDocClass* c = FindClass(name);
        ASSERT_NE(c, nullptr) << name;
        for (const TDocMember& m : c->members) EXPECT_EQ(m.section, "Members") << name << "::" << m.name;
    }
}

// Compares texts exactly after the manual has been written and read back, so any change made by
// escaping or by the Windows-1250 round trip would fail.
TEST(ScriptManualTest, QuotedTextsAndParameterNamesAreWrittenAsGiven) {
    const struct {
        const char* className;
        const char* member;
        const char* text;
    } texts[] = {
        {"CController", "ReorganizeEscorts", "pourcuje aktorom na ktory slot sa maju nasmerovat"},
        {"CLNOArray", "Remove", "odstrani objekt z pola"},
    };
    // Each entry must be found and its description must match character for character.
    for (const auto& t : texts) {
        const TDocMember* m = FindMember(t.className, t.member);
        ASSERT_NE(m, nullptr) << t.className << "::" << t.member;
        EXPECT_EQ(m->description, t.text) << t.className << "::" << t.member;
    }
    // Each of these CGame methods must be documented with exactly one parameter, typed string and
    // named filename.
    for (const char* method : {"LoadLevel", "LoadComix", "AddLevelModel"}) {
        const TDocMember* m = FindMember("CGame", method);
        ASSERT_NE(m, nullptr) << method;
        ASSERT_EQ(m->params.size(), 1u) << method;
        EXPECT_EQ(m->params[0].type, "string") << method;
        EXPECT_EQ(m->params[0].name, "filename") << method;
    }
}

}  // namespace
