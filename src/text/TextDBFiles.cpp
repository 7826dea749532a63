// Dialogue files (.dlg) and legacy text files (.txt): the two readers over the shared tokenizer, and the
// dialogue-file writer.

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "text/TextDB.h"
#include "text/TextReader.h"
#include "text/TextStrings.h"
#include "text/TextWriter.h"

namespace {

// One token of a dialogue line: its TextReader kind and its text, kept so ReadSentence can check
// kinds by position.
struct Token {
    int kind;
    std::u16string text;
};

// When nothing parses, as for a lone "." token, the value stays 0.
float NumberValue(const std::u16string& text) {
    const std::string narrow = WideToNarrow(text);
    float value = 0.0f;
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return value;
}

// Which of the two formats is read: dialogue files hold only dialogues whose lines name speaker, sound and
// pause; legacy files also hold "ID = text" entries, and their dialogue lines carry the sentence text.
class FileLoader {
public:
    FileLoader(TextDB& db, bool legacy, int size, const void* data)
        : db_(db), legacy_(legacy), reader_(data, size > 0 ? static_cast<std::size_t>(size) : 0) {}

    // Reads tokens in pairs: "<id> =" in a legacy file starts a text entry, and "dialog <id>"
    // starts a dialogue. A first token of another kind is passed over without an error.
    int Run() {
        if (reader_.GetEncoding() == TextReader::kUtf8) {
            db_.ReportError("loading of UTF8 text files is not yet implemented\n", 0, 0);
            return -1;
        }
        std::u16string a, b;
        while (!reader_.AtEnd()) {
            const int kindA = reader_.NextToken(a);
            if (kindA == TextReader::kNone) {
                // A character that starts no token ends the file.
                if (!reader_.AtEnd())
                    Error(legacy_ ? "Syntax error: identifier expected" : "Syntax error: dialog keywork expected");
                break;
            }
            if (kindA != TextReader::kIdentifier) continue;
            const int kindB = reader_.NextToken(b);
            if (legacy_ && kindB == TextReader::kEquals) {
                ReadTextEntry(a);
                continue;
            }
            // A second token that is no identifier drops both tokens silently; an unconsumed kNone
            // character is reported on the next pass.
            if (kindB != TextReader::kIdentifier) continue;
            // The keyword is compared ignoring ASCII case, so "DIALOG" also opens a dialogue.
            if (!EqualsNoCaseAscii(a, "dialog")) {
                Error("Syntax error (<id> <id>)");
                continue;
            }
            ReadDialogue(WideToNarrow(b));
        }
        // A duplicate dialogue is reported but not counted here.
        return -errors_;
    }

private:
    // Reports at the reader's position, skips the rest of the line and counts the error.
    void Error(const char* message) {
        db_.ReportError(message, reader_.line, reader_.column);
        reader_.SkipLine();
        ++errors_;
    }

    // A duplicate id keeps the first text. Its string is already consumed, so no line is skipped,
    // and its pending comments stay with the reader for the next entry.
    void ReadTextEntry(const std::u16string& idText) {
        std::u16string text;
        if (reader_.NextToken(text) != TextReader::kString) {
            Error("Syntax error : string expected (<id> <=>)\n");
            return;
        }
        const std::string id = WideToNarrow(idText);
        TextDB::TextMap& texts = db_.MutableTexts();
        if (texts.count(id) != 0) {
            const std::string message = "Error: Duplicate text id: " + id + " ";
            db_.ReportError(message.c_str(), reader_.line, reader_.column);
            ++errors_;
            return;
        }
        auto entry = std::make_unique<TextEntry>();
        entry->sourceLine = reader_.line;
        reader_.TakeComments(entry->comments);
        entry->SetText(text);
        texts.emplace(id, std::move(entry));
    }

    void ReadDialogue(const std::string& id) {
        auto dialogue = std::make_unique<DialogueEntry>();
        TextDB::DialogueMap& dialogues = db_.MutableDialogues();
        if (legacy_) {
            if (dialogues.count(id) != 0) db_.ReportError("duplicate dialog", reader_.line, reader_.column);
            reader_.TakeComments(dialogue->comments);
            dialogue->sourceLine = reader_.line;
        }
        // The entry itself does not move with its unique_ptr, so d stays valid after the map takes
        // it.
        DialogueEntry& d = *dialogue;
        dialogues[id] = std::move(dialogue);  // a dialogue of the same id is replaced

        bool open = true;
        std::vector<Token> tokens;
        while (open) {
            tokens.clear();
            // Line mode is switched off after each line so that, once "end" is read, Run sees line
            // feeds as white space again.
            reader_.lineMode = true;
            for (;;) {
                Token t;
                t.kind = reader_.NextToken(t.text);
                if (t.kind == TextReader::kLineFeed) break;
                // Tokens before "end" or a kNone on the same line still make a sentence. A
                // character that starts no token ends the dialogue unconsumed, and Run then
                // reports it.
                if (t.kind == TextReader::kNone ||
                    (t.kind == TextReader::kIdentifier && EqualsNoCaseAscii(t.text, "end"))) {
                    open = false;
                    break;
                }
                tokens.push_back(std::move(t));
            }
            reader_.lineMode = false;
            if (!tokens.empty()) ReadSentence(d, tokens);
        }
    }

    // After the speaker (and the legacy text), an identifier is the sound and a following number
    // the pause; anything more is ignored. "JOHN 2" gives no sound and pause 2.
    void ReadSentence(DialogueEntry& d, const std::vector<Token>& tokens) {
        const bool ok = tokens[0].kind == TextReader::kIdentifier &&
                        (!legacy_ || (tokens.size() >= 2 && tokens[1].kind == TextReader::kString));
        if (!ok) {
            // The line is already consumed, so the error carries column 0 and nothing is skipped.
            db_.ReportError("Syntax error (<who> <message> ...)", reader_.line, 0);
            ++errors_;
            return;
        }
        auto sentence = std::make_unique<SentenceEntry>();
        sentence->who = WideToNarrow(tokens[0].text);
        std::size_t next = 1;
        if (legacy_) sentence->text = tokens[next++].text;
        if (next < tokens.size() && tokens[next].kind == TextReader::kIdentifier)
            sentence->sound = WideToNarrow(tokens[next++].text);
        if (next < tokens.size() && tokens[next].kind == TextReader::kNumber)
            sentence->pause = NumberValue(tokens[next].text);
        d.sentences.push_back(std::move(sentence));
    }

    TextDB& db_;
    bool legacy_;
    TextReader reader_;
    int errors_ = 0;
};

}  // namespace

int TextDB::LoadDialogFile(int size, const void* data) {
    if (size <= 0 || data == nullptr) return 0;
    return FileLoader(*this, false, size, data).Run();
}

int TextDB::LoadTextFile(int size, const void* data) {
    if (size <= 0 || data == nullptr) return 0;
    return FileLoader(*this, true, size, data).Run();
}

// Writes no sentence texts or comments; dialogues come out in id order.
int TextDB::SaveDialogFile(std::string& out) const {
    for (const auto& [id, dialogue] : dialogues_) {
        WriteNarrowFormatted(out, "dialog %s\n", id.c_str());
        for (const auto& s : dialogue->sentences) {
            // A pause of 0 or -1 is left out and reads back as -1. With an empty sound, "WHO  1.5"
            // reads back as pause 1.5 with no sound, since the number follows the speaker
            // directly.
            if (s->pause > 0.0f)
                WriteNarrowFormatted(out, "\t%s %s %f\n", s->who.c_str(), s->sound.c_str(),
                                     static_cast<double>(s->pause));
            else
                WriteNarrowFormatted(out, "\t%s %s\n", s->who.c_str(), s->sound.c_str());
        }
        WriteNarrowFormatted(out, "end\n\n");
    }
    return 0;
}
