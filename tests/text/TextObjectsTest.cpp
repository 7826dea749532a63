// The script text objects: their members as scripts reach them through the class registration, the dialogue
// snapshot, ownership and misuse by scripts, and wrapping through a measurer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "ossel/CPPExports.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ScriptVector.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "support/ScriptMachine.h"
#include "text/Dialogue.h"
#include "text/StringWrap.h"
#include "text/TextMeasure.h"
#include "text/TextScriptClasses.h"

namespace {

using namespace skerrow::test;

using namespace texttest;

class TextObjects : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterScriptClassesOnce({ProvideTextScriptClasses});
        const char dialogues[] = "dialog TALK\n ann snd_1 1.5\n bob\n carl x 0.0\nend\n";
        ASSERT_EQ(db.LoadDialogFile(static_cast<int>(sizeof dialogues - 1), dialogues), 0);
        db.AddText("TALK_01", u"Hello {A}");
        db.AddText("TALK_03", u"");
        db.ResolveDialogueTexts();
    }

    static intptr_t Call(ossel::CObjectInterface* object, const char* name, std::vector<intptr_t> args = {}) {
        ossel::interface_method* m = object->FindMethod(name);
        EXPECT_NE(m, nullptr) << name;
        if (m == nullptr) return 0;
        intptr_t result = -7;
        m->Call(SharedScriptMachine(), object, &result, static_cast<int>(args.size()), args.data(), nullptr);
        return result;
    }
    template <class T>
    static T* Object(intptr_t slot) {
        return static_cast<T*>(ossel::SlotToObject(slot));
    }
    static std::string StringProperty(ossel::CObjectInterface* object, const char* name) {
        ossel::interface_property* p = object->FindProperty(name);
        EXPECT_NE(p, nullptr) << name;
        return ossel::ToStdString(reinterpret_cast<ossel::CStringObject*>(p->Get(SharedScriptMachine(), object)));
    }

    TextDB db;
};

TEST_F(TextObjects, ClassesTakeTheirPlacesWithMembersInOrder) {
    EXPECT_EQ(ossel::ClassIndexOf<CStringWrap>(), 53);
    EXPECT_EQ(ossel::ClassIndexOf<CDialogueSentence>(), 54);
    EXPECT_EQ(ossel::ClassIndexOf<CDialogue>(), 55);
    for (int index : {53, 54, 55}) EXPECT_EQ(ossel::GetBaseClassIndex(index), ossel::ClassIndexOf<CScriptableClass>());

    const auto names = [](int index) {
        std::vector<std::string> out;
        const ossel::TClassRecord* record = ossel::GetClassRecord(index);
        for (auto* p : record->properties->Items()) out.push_back(p->GetName());
        out.push_back("|");
        for (auto* m : record->methods->Items()) out.push_back(m->GetName());
        return out;
    };
    EXPECT_EQ(names(53), (std::vector<std::string>{"|", "GetCopy", "Release"}));
    EXPECT_EQ(names(54), (std::vector<std::string>{"who", "message", "sound", "pause", "|", "IsMessageEmpty",
                                                   "GetMessageCopy", "GetMessageLength"}));
    EXPECT_EQ(names(55), (std::vector<std::string>{"|", "GetSentence", "GetSentencesCount", "Release"}));

    // Every member is documented, in registration order.
    const std::string& doc = ossel::CClassStatics<CDialogueSentence>::documentation;
    const std::size_t who = doc.find("who"), sound = doc.find("sound");
    const std::size_t isEmpty = doc.find("IsMessageEmpty"), copy = doc.find("GetMessageCopy");
    ASSERT_NE(who, std::string::npos);
    ASSERT_NE(copy, std::string::npos);
    EXPECT_LT(who, sound);
    EXPECT_LT(isEmpty, copy);
    EXPECT_NE(doc.find("Id of the speaker."), std::string::npos);

    // Script types: the method signatures name the registered classes.
    CDialogue* d = CDialogue::Create("TALK", &db);
    ossel::interface_method* get = d->FindMethod("GetSentence");
    EXPECT_EQ(get->GetReturnType(), ossel::TypeObjectOf<CDialogueSentence>());
    EXPECT_EQ(*get->GetParamTypes(), (std::vector<ossel::CType*>{ossel::CTypes::Integer}));
    EXPECT_EQ(d->FindProperty("who"), nullptr);
    d->Release();
}

TEST_F(TextObjects, DialogueIsASnapshotOfTheDatabase) {
    CDialogue* d = CDialogue::Create("TALK", &db);
    ASSERT_EQ(Call(d, "GetSentencesCount"), 3);
    CDialogueSentence* first = Object<CDialogueSentence>(Call(d, "GetSentence", {0}));
    CDialogueSentence* second = Object<CDialogueSentence>(Call(d, "GetSentence", {1}));
    CDialogueSentence* third = Object<CDialogueSentence>(Call(d, "GetSentence", {2}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StringProperty(first, "who"), "ann");
    EXPECT_EQ(StringProperty(first, "sound"), "snd_1");
    EXPECT_EQ(ossel::detail::SlotToFloat(first->FindProperty("pause")->Get(SharedScriptMachine(), first)), 1.5f);
    EXPECT_EQ(first->message->text, u"Hello \xF000");
    EXPECT_EQ(Call(first, "GetMessageLength"), 7);
    EXPECT_EQ(Call(first, "IsMessageEmpty"), 0);

    // No pause given reads 0; a missing text id is not empty.
    EXPECT_EQ(second->pause, 0.0f);
    EXPECT_EQ(second->message->text, u"<<TALK_02>>");
    EXPECT_EQ(Call(second, "IsMessageEmpty"), 0);
    EXPECT_EQ(Call(third, "IsMessageEmpty"), 1);

    // Later changes of the database do not reach the snapshot.
    db.MutableDialogues()["TALK"]->sentences.clear();
    EXPECT_EQ(d->GetSentencesCount(), 3);

    EXPECT_EQ(Call(d, "GetSentence", {3}), 0);
    EXPECT_EQ(Call(d, "GetSentence", {-1}), 0);
    Call(d, "Release");

    CDialogue* unknown = CDialogue::Create("NOPE", &db);
    EXPECT_EQ(unknown->GetSentencesCount(), 0);
    unknown->Release();
    CDialogue* noDatabase = CDialogue::Create("TALK", nullptr);
    EXPECT_EQ(noDatabase->GetSentencesCount(), 0);
    noDatabase->Release();
}

TEST_F(TextObjects, CopiesAreIndependent) {
    CDialogue* d = CDialogue::Create("TALK", &db);
    CDialogueSentence* s = d->GetSentence(0);
    CStringWrap* a = Object<CStringWrap>(Call(s, "GetMessageCopy"));
    CStringWrap* b = Object<CStringWrap>(Call(s, "GetMessageCopy"));
    ASSERT_NE(a, b);
    Call(a, "Release");
    EXPECT_EQ(b->text, u"Hello \xF000");
    EXPECT_EQ(s->message->text, u"Hello \xF000");
    CStringWrap* c = Object<CStringWrap>(Call(b, "GetCopy"));
    EXPECT_NE(c, b);
    EXPECT_EQ(c->text, b->text);
    CStringWrap::Destroy(b);
    CStringWrap::Destroy(c);
    d->Release();
}

TEST_F(TextObjects, ScriptMisuseNeverTouchesFreedMemory) {
    const std::size_t wrapsBefore = CScriptObjectPool<CStringWrap>::Instance().LiveCount();
    CDialogue* d = CDialogue::Create("TALK", &db);
    CDialogueSentence* s = d->GetSentence(0);

    // Released: every slot that named it reads null, and a second release does nothing.
    CStringWrap* w = CStringWrap::Create(u"x");
    const intptr_t slot = ossel::ObjectToSlot(w);
    Call(w, "Release");
    EXPECT_FALSE(w->IsAlive());
    EXPECT_TRUE(w->text.empty());
    EXPECT_EQ(ossel::SlotToObject(slot), nullptr);
    w->Release();
    // Handed out again, it is another object to scripts.
    CStringWrap* again = CStringWrap::Create(u"y");
    EXPECT_NE(ossel::ObjectToSlot(again), slot);
    EXPECT_EQ(ossel::SlotToObject(slot), nullptr);
    CStringWrap::Destroy(again);

    // A null message reads as empty; the one it replaced is given back, not ended.
    const intptr_t ownSlot = ossel::ObjectToSlot(s->message);
    s->FindProperty("message")->Set(s, 0);
    EXPECT_EQ(Call(s, "IsMessageEmpty"), 1);
    EXPECT_EQ(Call(s, "GetMessageLength"), 0);
    CStringWrap* empty = Object<CStringWrap>(Call(s, "GetMessageCopy"));
    EXPECT_TRUE(empty->text.empty());
    CStringWrap::Destroy(empty);
    CStringWrap* own = Object<CStringWrap>(ownSlot);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Owner(), nullptr);
    Call(own, "Release");  // the script's job once it replaced the message

    // Two sentences cannot both take one wrapper: the second write is refused and keeps its own message.
    CStringWrap* shared = CStringWrap::Create(u"shared");
    CDialogueSentence* other = d->GetSentence(1);
    CStringWrap* kept = other->message;
    s->FindProperty("message")->Set(s, ossel::ObjectToSlot(shared));
    other->FindProperty("message")->Set(other, ossel::ObjectToSlot(shared));
    EXPECT_EQ(s->message, shared);
    EXPECT_EQ(other->message, kept);
    // Nor can a script end what a sentence holds.
    Call(shared, "Release");
    EXPECT_TRUE(shared->IsAlive());

    // The dialogue released twice: its sentences and their messages read null.
    const intptr_t sentenceSlot = ossel::ObjectToSlot(s);
    const intptr_t sharedSlot = ossel::ObjectToSlot(shared);
    Call(d, "Release");
    d->Release();
    EXPECT_FALSE(s->IsAlive());
    EXPECT_EQ(ossel::SlotToObject(sentenceSlot), nullptr);
    EXPECT_EQ(ossel::SlotToObject(sharedSlot), nullptr);
    EXPECT_FALSE(shared->IsAlive());
    EXPECT_EQ(CScriptObjectPool<CStringWrap>::Instance().LiveCount(), wrapsBefore);
}

// Every object a script names, freed or kept by a pool for reuse, gives its handle back to the one table of
// handles. An entry whose generation has come to its last is retired for good: the name it gave last never
// names a later object (else a variable kept over four billion reuses of a pooled text would name, and
// could release, whoever holds the text then). The entry is aged by the test hook, not by four billion
// objects.
TEST_F(TextObjects, AHandleWhoseGenerationsRanOutIsNeverGivenOutAgain) {
    struct Case {
        const char* name;
        std::function<ossel::CObjectInterface*()> make;
        std::function<void(ossel::CObjectInterface*)> end;
    };
    const Case cases[] = {
        {"freed object", [] { return new CVector; }, [](ossel::CObjectInterface* o) { delete o; }},
        {"pooled text", [] { return CStringWrap::Create(u"kept"); },
         [](ossel::CObjectInterface* o) { Call(o, "Release"); }},
        {"pooled dialogue", [this] { return CDialogue::Create("TALK", &db); },
         [](ossel::CObjectInterface* o) { Call(o, "Release"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made and ended once, the object's entry heads the free list: the next object takes it.
        ossel::CObjectInterface* first = c.make();
        const intptr_t firstSlot = ossel::ObjectToSlot(first);
        c.end(first);
        ASSERT_TRUE(ossel::handles::SetNextFreeGenerationForTests(0xFFFFFFFEu));
        ossel::CObjectInterface* last = c.make();
        const intptr_t lastSlot = ossel::ObjectToSlot(last);
        // The same entry, at its last generation.
        ASSERT_EQ(lastSlot & 0xFFFFFFFF, firstSlot & 0xFFFFFFFF);
        ASSERT_EQ(static_cast<std::uint64_t>(lastSlot) >> 32, 0xFFFFFFFEu);
        const std::uint32_t retired = ossel::handles::RetiredForGoodCount();
        const std::uint32_t live = ossel::handles::LiveCount();
        c.end(last);
        EXPECT_EQ(ossel::handles::RetiredForGoodCount(), retired + 1);
        // Retired for good, it is no longer a live handle either.
        EXPECT_EQ(ossel::handles::LiveCount(), live - 1);
        EXPECT_EQ(ossel::SlotToObject(lastSlot), nullptr);
        // The next objects take other entries, however often they are made: the old names stay NULL.
        for (int i = 0; i < 3; ++i) {
            ossel::CObjectInterface* next = c.make();
            const intptr_t nextSlot = ossel::ObjectToSlot(next);
            EXPECT_NE(nextSlot & 0xFFFFFFFF, lastSlot & 0xFFFFFFFF);
            EXPECT_EQ(ossel::SlotToObject(lastSlot), nullptr);
            EXPECT_EQ(ossel::SlotToObject(firstSlot), nullptr);
            EXPECT_EQ(ossel::SlotToObject(nextSlot), next);
            c.end(next);
        }
    }
}

TEST_F(TextObjects, BindingsRefuseObjectsOfOtherClasses) {
    CStringWrap* w = CStringWrap::Create(u"x");
    ossel::interface_method* count = ossel::CClassStatics<CDialogue>::methods.Find("GetSentencesCount");
    ASSERT_NE(count, nullptr);
    intptr_t result = 0;
    EXPECT_ANY_THROW(count->Call(SharedScriptMachine(), w, &result, 0, nullptr, nullptr));
    CDialogue* d = CDialogue::Create("TALK", &db);
    CDialogueSentence* s = d->GetSentence(0);
    EXPECT_ANY_THROW(s->FindProperty("message")->Set(s, ossel::ObjectToSlot(s)));
    CStringWrap::Destroy(w);
    d->Release();
}

// Every character 10 pixels, measured the slow way through whole-text widths.
class FakeMeasure : public ITextMeasure {
public:
    int GetWideTextWidth(std::u16string_view text, int font) override {
        fonts.push_back(font);
        return static_cast<int>(text.size()) * 10;
    }
    std::vector<int> fonts;
};

TEST_F(TextObjects, GetWrappedMeasuresWithTheInstalledFont) {
    CStringWrap* w = CStringWrap::Create(u"Hello world");
    EXPECT_EQ(w->GetWrapped(70, 2), u"Hello world");  // nothing to measure with
    FakeMeasure measure;
    SetTextMeasure(&measure);
    EXPECT_EQ(w->GetWrapped(70, 2), u"Hello\nworld");
    EXPECT_EQ(measure.fonts.front(), 2);
    w->text.clear();
    EXPECT_EQ(w->GetWrapped(70, 2), u"\n");
    SetTextMeasure(nullptr);
    CStringWrap::Destroy(w);
}

}  // namespace
