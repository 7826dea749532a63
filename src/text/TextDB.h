#pragma once

// The localisation database: text ids -> localised wide texts (glyph tags already turned into their codes,
// named parameters located), and dialogue ids -> dialogues (sentences with speaker, text, sound and pause).
// The application owns the one instance, fills it at start-up from the dialogue files and the localisation
// XML (LoadLanguage) and only reads it afterwards.
//
// Ids are narrow strings compared byte by byte, so they are case-sensitive; they are written in upper case
// and a lookup with a lower-case letter only logs a warning.
//
// Results. A lookup with parameters assembles its text in one of sixteen result buffers of 1024 wide
// characters used in turn, so a result stays valid for the sixteen lookups that follow it and a caller that
// keeps a result copies it. Each thread has its own ring of buffers: the loading-screen thread looks texts
// up while the main thread runs scripts, and a shared ring would let one overwrite the other's result.
// A result that would not fit is cut to 1023 characters. A text without parameters is returned in place and
// stays valid as long as the database.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDirLoader;

struct TextParameter {
    std::string name;    // narrowed, as it stood between the markers
    std::int32_t index;  // where the value goes in the display text; never decreases along the list
};

class TextEntry {
public:
    // Stores the raw text and derives the display text and the parameters: every glyph tag "{NAME}" becomes
    // its one code, every "$name$" marker pair is cut out and recorded as a parameter ("$$" stays as it is).
    void SetText(std::u16string_view text);

    std::u16string rawText;                // as the file reader delivered it (every "%" doubled)
    std::vector<std::u16string> comments;  // comment lines in front of the entry in a legacy text file
    std::int32_t sourceLine = -1;          // its line in the legacy text file, -1 for other sources
    std::u16string displayText;
    std::vector<TextParameter> parameters;
};

struct SentenceEntry {
    std::string who;
    std::u16string text;  // empty until ResolveDialogueTexts, unless a legacy text file gave it
    std::string sound;    // empty when the line gave none
    float pause = -1.0f;  // -1 when the line gave none
};

struct DialogueEntry {
    std::vector<std::unique_ptr<SentenceEntry>> sentences;
    std::vector<std::u16string> comments;
    std::int32_t sourceLine = -1;
};

// Receives each load error: message, line, position.
using TextDbErrorReporter = std::function<void(const char* message, int line, int position)>;

// The application's reporter: files "TextDb load error at line %d, position %d: %s" as a failed critical
// soft check; never stops the program.
void ReportTextDbLoadError(const char* message, int line, int position);

// The text id of a dialogue's sentence: the dialogue id and "_%02d" of the position counted from 1.
std::string DialogueSentenceId(const std::string& dialogueId, int position);

class TextDB {
public:
    static constexpr int kResultBufferCount = 16;
    static constexpr int kResultBufferLength = 1024;  // wide characters, the terminating zero included

    using TextMap = std::map<std::string, std::unique_ptr<TextEntry>>;
    using DialogueMap = std::map<std::string, std::unique_ptr<DialogueEntry>>;

    TextDB();
    virtual ~TextDB();
    TextDB(const TextDB&) = delete;
    TextDB& operator=(const TextDB&) = delete;

    // 0, or -1 when the id exists already (the first text stays).
    int AddText(const std::string& id, std::u16string_view text);

    // The text of `id` with `count` pairs of parameter name and value (names matched ignoring ASCII case, a
    // later pair winning); "<<id>>" for an unknown id. Null arrays or a null value read as no value.
    const char16_t* GetText(const char* id, int count = 0, const char* const* names = nullptr,
                            const char16_t* const* values = nullptr);
    // The same for 8-bit callers: values copied byte for byte, display characters narrowed, the result always
    // in a result buffer (2047 characters at most).
    const char* GetTextNarrow(const char* id, int count = 0, const char* const* names = nullptr,
                              const char* const* values = nullptr);
    // (id, name, value, name, value, ..., nullptr): the pairs up to the first null name. Values are
    // const char16_t* for GetTextVar and const char* for GetTextNarrowVar.
    const char16_t* GetTextVar(const char* id, ...);
    const char* GetTextNarrowVar(const char* id, ...);

    // Null for an unknown id.
    const DialogueEntry* GetDialogue(const char* id) const;
    // Fills every empty sentence text from the text "<dialogue id>_NN" (NN the position from 1).
    void ResolveDialogueTexts();

    // Localisation XML; minus the number of reported errors. With `comments`, the text of every comment of
    // the file is appended to it in file order (the database itself keeps no comments from XML).
    int LoadXml(const void* data, int size, std::vector<std::u16string>* comments = nullptr);
    // Appends the XML (byte-order mark first) as 16-bit characters; returns 0. A text, id or comment holding a
    // character that XML cannot hold is reported through the error reporter (naming the id) and left out,
    // never written raw; the result is then minus the number of pieces left out.
    int SaveXml(std::u16string& out) const;
    // The order in which SaveXml writes the entries: ascending source line, then id.
    std::vector<const TextMap::value_type*> TextsInFileOrder() const;
    std::vector<const DialogueMap::value_type*> DialoguesInFileOrder() const;
    // Dialogue files and legacy text files; 0, minus the number of errors, or -1 for UTF-8 data.
    int LoadDialogFile(int size, const void* data);
    int LoadTextFile(int size, const void* data);
    // Appends the dialogue file of every dialogue, in id order, as 8-bit text; returns 0.
    int SaveDialogFile(std::string& out) const;

    // Start-up loading after the language folder has been registered with the loader: every "dlg" file, then
    // the XML of the package "<language>.all" and of "newlang.all" (or, without that package, every loose
    // "xml" file in a "languages" folder), then ResolveDialogueTexts. Returns the total of the loaders'
    // results (0 when clean); loading never stops on an error.
    int LoadLanguage(CDirLoader& loader, const std::string& language);

    // Where load errors go; ReportTextDbLoadError unless changed.
    void SetErrorReporter(TextDbErrorReporter reporter) { reporter_ = std::move(reporter); }
    void ReportError(const char* message, int line, int position) const;

    const TextMap& Texts() const { return texts_; }
    const DialogueMap& Dialogues() const { return dialogues_; }
    const TextEntry* FindText(const std::string& id) const;

    // For the file readers: entries are inserted and replaced through these.
    TextMap& MutableTexts() { return texts_; }
    DialogueMap& MutableDialogues() { return dialogues_; }

private:
    TextMap texts_;
    DialogueMap dialogues_;
    TextDbErrorReporter reporter_;
};
