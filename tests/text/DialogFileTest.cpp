// Dialogue files, legacy text files and the dialogue-file writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "text/TextDB.h"

namespace {

using namespace texttest;

// Both loaders take the byte count first and the data second; these wrappers keep that order in
// one place.
int LoadDialog(TextDB& db, const std::string& bytes) {
    return db.LoadDialogFile(static_cast<int>(bytes.size()), bytes.data());
}
int LoadLegacy(TextDB& db, const std::string& bytes) {
    return db.LoadTextFile(static_cast<int>(bytes.size()), bytes.data());
}

struct Sentence {
    std::string who;
    std::string sound;
    float pause;
};

// An unknown id gives an empty list, which then fails the size check in ExpectSentences.
std::vector<Sentence> SentencesOf(const TextDB& db, const char* id) {
    std::vector<Sentence> out;
    const DialogueEntry* d = db.GetDialogue(id);
    if (d == nullptr) return out;
    for (const auto& s : d->sentences) out.push_back({s->who, s->sound, s->pause});
    return out;
}

void ExpectSentences(const TextDB& db, const char* id, const std::vector<Sentence>& expected) {
    const std::vector<Sentence> got = SentencesOf(db, id);
    // ASSERT leaves the helper on a size mismatch before the loop could index expected past its
    // end.
    ASSERT_EQ(got.size(), expected.size()) << id;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].who, expected[i].who) << id << " " << i;
        EXPECT_EQ(got[i].sound, expected[i].sound) << id << " " << i;
        EXPECT_FLOAT_EQ(got[i].pause, expected[i].pause) << id << " " << i;
    }
}

// The second sentence has no pause, which loads as -1.
const char kIntro[] =
    "dialog INTRO\n"
    "\tCAPTAIN radio_intro_01 1.5\n"
    "\tPILOT radio_intro_02\n"
    "end\n";

TEST(DialogFile, SentencesWithSoundAndPause) {
    TextDB db;
    EXPECT_EQ(LoadDialog(db, kIntro), 0);
    ExpectSentences(db, "INTRO", {{"CAPTAIN", "radio_intro_01", 1.5f}, {"PILOT", "radio_intro_02", -1.0f}});
    // Dialogue files carry no sentence texts, so text stays empty.
    EXPECT_EQ(db.GetDialogue("INTRO")->sentences[0]->text, u"");

    // Keywords match in any case. On a sentence line a number in second place is the pause, not
    // the sound, .5 reads as 0.5, tokens after the pause are ignored, blank lines and comments are
    // skipped, and end followed by dialog on one line opens the next dialogue.
    TextDB more;
    EXPECT_EQ(LoadDialog(more,
                         "Dialog A\n who snd 2.5\n who 3\n who\n\n who x .5 extra 9\nEND\n"
                         "DIALOG B\n b1 // note\n b2 /* c */ s\nEnd dialog C\n c1\n"),
              0);
    ExpectSentences(more, "A", {{"who", "snd", 2.5f}, {"who", "", 3.0f}, {"who", "", -1.0f}, {"who", "x", 0.5f}});
    ExpectSentences(more, "B", {{"b1", "", -1.0f}, {"b2", "s", -1.0f}});
    ExpectSentences(more, "C", {{"c1", "", -1.0f}});  // the end of the data closes a dialogue
}

TEST(DialogFile, EndMidLineStillKeepsTheTokensBeforeIt) {
    TextDB db;
    // end as the third token closes the dialogue, but the sentence before it on that line is kept.
    EXPECT_EQ(LoadDialog(db, "dialog D\n a snd end\n"), 0);
    ExpectSentences(db, "D", {{"a", "snd", -1.0f}});
}

TEST(DialogFile, ErrorsAreReportedAndCounted) {
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    const std::string text =
        "dialog D\n"
        "  5 who\n"  // a line must begin with the speaker
        "  who snd\n"
        "end\n"
        "hello world\n"  // two identifiers that are no dialogue
        "dialog E\n"
        "  e1\n"
        "end\n"
        "! stray\n"
        "dialog F\n f\nend\n";  // never read: the stray character ended the file
    // Here -3 matches the three logged errors; the faulty sentence line is dropped while the rest
    // of D and all of E load.
    EXPECT_EQ(LoadDialog(db, text), -3);
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_EQ(log.errors[0].message, "Syntax error (<who> <message> ...)");
    EXPECT_EQ(log.errors[0].position, 0);
    EXPECT_EQ(log.errors[1].message, "Syntax error (<id> <id>)");
    EXPECT_EQ(log.errors[1].line, 5);
    EXPECT_EQ(log.errors[2].message, "Syntax error: dialog keywork expected");
    EXPECT_EQ(log.errors[2].line, 9);
    EXPECT_EQ(log.errors[2].position, 1);
    ExpectSentences(db, "D", {{"who", "snd", -1.0f}});
    ExpectSentences(db, "E", {{"e1", "", -1.0f}});
    EXPECT_EQ(db.GetDialogue("F"), nullptr);
}

TEST(DialogFile, RepeatedIdReplacesTheEarlierDialogue) {
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    EXPECT_EQ(LoadDialog(db, "dialog D\n a\nend\n"), 0);
    // A repeated dialogue id in a dialogue file logs nothing, unlike the legacy loader's duplicate
    // dialog error.
    EXPECT_EQ(LoadDialog(db, "dialog D\n b\n c\nend\n"), 0);
    ExpectSentences(db, "D", {{"b", "", -1.0f}, {"c", "", -1.0f}});
    EXPECT_TRUE(log.errors.empty());
}

TEST(DialogFile, EncodingsAndEmptyData) {
    TextDB le, be, utf8, empty;
    ErrorLog log;
    log.Attach(utf8);
    // UTF-16 little-endian with CR LF line ends and no closing end still loads the whole dialogue.
    EXPECT_EQ(LoadDialog(le, Utf16LE(u"dialog D\r\n who snd 2\r\n last\r\nend", true)), 0);
    ExpectSentences(le, "D", {{"who", "snd", 2.0f}, {"last", "", -1.0f}});
    EXPECT_EQ(LoadDialog(be, Utf16BE(u"dialog D\n who\n last", true)), 0);
    ExpectSentences(be, "D", {{"who", "", -1.0f}, {"last", "", -1.0f}});
    // Data that starts with the UTF-8 byte order mark is refused with -1 and one logged error, and
    // no dialogue is stored.
    EXPECT_EQ(LoadDialog(utf8,
                         "\xEF\xBB\xBF"
                         "dialog D\n a\nend\n"),
              -1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].message, "loading of UTF8 text files is not yet implemented\n");
    EXPECT_EQ(log.errors[0].line, 0);
    EXPECT_TRUE(utf8.Dialogues().empty());
    // Zero bytes count as success with nothing stored.
    EXPECT_EQ(empty.LoadDialogFile(0, ""), 0);
}

TEST(LegacyTextFile, EntriesCommentsAndDialoguesWithTexts) {
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    const std::string text =
        "// Main menu\n"
        "HELLO = \"a\\nb 100%\"\n"
        "HELLO = \"second\"\n"
        "/* talk */\n"
        "dialog TALK\n"
        "  ann \"Hi {A}\" snd_1 1.5\n"
        "  bob 'Yo'\n"
        "  carl\n"
        "end\n"
        "dialog TALK\n"
        "  dan \"again\"\n"
        "end\n"
        "BAD = 12\n"
        "OK = 'fine'\n";
    // Four messages are logged while the result is -3, so the return value need not equal the
    // number of messages.
    EXPECT_EQ(LoadLegacy(db, text), -3);
    std::vector<std::string> expected = {"Error: Duplicate text id: HELLO ", "Syntax error (<who> <message> ...)",
                                         "duplicate dialog", "Syntax error : string expected (<id> <=>)\n"};
    EXPECT_EQ(log.Messages(), expected);

    const TextEntry* hello = db.FindText("HELLO");
    ASSERT_NE(hello, nullptr);
    // On a duplicate id the first text is kept; its escaped \n became a real line feed and its
    // percent sign is doubled.
    EXPECT_EQ(hello->rawText, u"a\nb 100%%");
    EXPECT_EQ(hello->comments, (std::vector<std::u16string>{u"Main menu"}));
    // The line comment above the text is attached to it, and sourceLine is the 1-based line of its
    // definition.
    EXPECT_EQ(hello->sourceLine, 2);
    EXPECT_EQ(db.FindText("OK")->rawText, u"fine");
    // The line with a number in place of a string is dropped, yet OK after it still loads.
    EXPECT_EQ(db.FindText("BAD"), nullptr);

    // The second TALK replaced the first, with the comments pending then (none) and its own line.
    const DialogueEntry* talk = db.GetDialogue("TALK");
    ASSERT_NE(talk, nullptr);
    ASSERT_EQ(talk->sentences.size(), 1u);
    EXPECT_EQ(talk->sentences[0]->who, "dan");
    EXPECT_EQ(talk->sentences[0]->text, u"again");
    EXPECT_EQ(talk->sourceLine, 10);
    EXPECT_TRUE(talk->comments.empty());
}

TEST(LegacyTextFile, SentenceTextSoundAndPause) {
    TextDB db;
    EXPECT_EQ(LoadLegacy(db, "/* c */ dialog T\n a \"x\" s 2\n b 'y' 0.5\nend\n"), 0);
    const DialogueEntry* d = db.GetDialogue("T");
    ASSERT_EQ(d->sentences.size(), 2u);
    EXPECT_EQ(d->sentences[0]->text, u"x");
    EXPECT_EQ(d->sentences[0]->sound, "s");
    EXPECT_FLOAT_EQ(d->sentences[0]->pause, 2.0f);
    EXPECT_FLOAT_EQ(d->sentences[1]->pause, 0.5f);
    // A block comment keeps its inner spaces, whereas the line comment in the test above came back
    // as Main menu.
    EXPECT_EQ(d->comments, (std::vector<std::u16string>{u" c "}));
}

TEST(LegacyTextFile, StrayCharacterEndsTheFile) {
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    // The stray # stops the whole load: A before it stays, and B after it is never read.
    EXPECT_EQ(LoadLegacy(db, "A = 'a'\n#\nB = 'b'\n"), -1);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Syntax error: identifier expected"}));
    EXPECT_NE(db.FindText("A"), nullptr);
    EXPECT_EQ(db.FindText("B"), nullptr);
}

TEST(DialogFileWriter, WritesDialoguesInIdOrderWithPausesAboveZero) {
    TextDB db;
    ASSERT_EQ(LoadDialog(db, "dialog Z\n z snd 2.5\n y 0\nend\ndialog A\n a s\n b\nend\n"), 0);
    // The pause is made negative after loading, so the writer meets a pause below zero as well as
    // the zero of y.
    db.MutableDialogues()["A"]->sentences[1]->pause = -0.5f;
    std::string out;
    EXPECT_EQ(db.SaveDialogFile(out), 0);
    // Dialogues come out sorted by id, A before Z although Z was loaded first; only pauses above
    // zero are written, with six decimals.
    EXPECT_EQ(out,
              "dialog A\n\ta s\n\tb \nend\n\n"
              "dialog Z\n\tz snd 2.500000\n\ty \nend\n\n");
    TextDB again;
    // Reloading the written text gives back each speaker and sound, with every omitted pause
    // reading as -1.
    EXPECT_EQ(LoadDialog(again, out), 0);
    ExpectSentences(again, "Z", {{"z", "snd", 2.5f}, {"y", "", -1.0f}});
}

}  // namespace
