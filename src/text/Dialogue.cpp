/*
 * Script-facing dialogue objects built from a TextDB dialogue entry. CDialogue::Create copies each
 * SentenceEntry into a pooled CDialogueSentence and sets the sentence's dialogue_ back-link. That
 * link lets a sentence that a script ends remove itself from the dialogue's list. Ending a
 * dialogue, or a sentence, returns the object to its pool, where Clear resets every field for
 * reuse. The message wrapper moves between holders only through CStringWrap's TakeOver, GiveBack
 * and EndOwned calls.
 */
#include "text/Dialogue.h"

#include <vector>

#include "text/StringWrap.h"
#include "text/TextDB.h"

// ---- CDialogueSentence ------------------------------------------------------------------------------------

CDialogueSentence* CDialogueSentence::Create(const SentenceEntry& entry) {
    // Objects come from a pool and may be reused, so every field is assigned here rather than
    // relying on a fresh object.
    CDialogueSentence* s = CScriptObjectPool<CDialogueSentence>::Instance().Acquire();
    s->who = entry.who;
    s->SetMessage(CStringWrap::Create(entry.text));
    s->sound = entry.sound;
    s->pause = entry.pause == -1.0f ? 0.0f : entry.pause;
    return s;
}

void CDialogueSentence::Destroy(CDialogueSentence* sentence) {
    CScriptObjectPool<CDialogueSentence>::Instance().Release(sentence);
}

void CDialogueSentence::DeleteByScript() {
    // Leaving the list first keeps the dialogue's Clear from destroying this sentence a second
    // time; std::erase drops every copy of the pointer.
    if (dialogue_) std::erase(dialogue_->sentences, this);
    dialogue_ = nullptr;
    Destroy(this);
}

void CDialogueSentence::SetMessage(CStringWrap* wrap) {
    // Keeping the same wrapper returns early, since GiveBack would otherwise release the wrapper
    // being kept. If TakeOver refuses, the current message stays.
    if (wrap == message || !CStringWrap::TakeOver(wrap, this, "a dialogue sentence")) return;
    CStringWrap::GiveBack(message);
    message = wrap;
}

void CDialogueSentence::Clear() {
    CStringWrap::EndOwned(message);
    message = nullptr;
    dialogue_ = nullptr;
    // Swapping with an empty string frees the capacity too, so a pooled sentence holds no old
    // text.
    std::string().swap(who);
    std::string().swap(sound);
    pause = 0.0f;
}

bool CDialogueSentence::IsMessageEmpty() { return message == nullptr || message->text.empty(); }

// A new wrapper on every call, with empty text when the message is null, so the caller never
// shares the sentence's own wrapper.
CStringWrap* CDialogueSentence::GetMessageCopy() {
    return CStringWrap::Create(message ? message->text : std::u16string());
}

int CDialogueSentence::GetMessageLength() { return message ? static_cast<int>(message->text.size()) : 0; }

// ---- CDialogue --------------------------------------------------------------------------------------------

CDialogue* CDialogue::Create(const char* id, const TextDB* database) {
    CDialogue* d = CScriptObjectPool<CDialogue>::Instance().Acquire();
    const DialogueEntry* entry = database ? database->GetDialogue(id) : nullptr;
    if (entry != nullptr) {
        d->sentences.reserve(entry->sentences.size());
        for (const auto& sentence : entry->sentences) {
            d->sentences.push_back(CDialogueSentence::Create(*sentence));
            // This back-link is what DeleteByScript uses to leave the list.
            d->sentences.back()->dialogue_ = d;
        }
    }
    return d;
}

void CDialogue::Destroy(CDialogue* dialogue) { CScriptObjectPool<CDialogue>::Instance().Release(dialogue); }

void CDialogue::Clear() {
    std::vector<CDialogueSentence*> taken;
    // The list is moved out before any sentence is destroyed, so the loop walks a local vector and
    // the member ends empty with no capacity.
    taken.swap(sentences);
    for (CDialogueSentence* s : taken) CDialogueSentence::Destroy(s);
}

CDialogueSentence* CDialogue::GetSentence(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sentences.size()) return nullptr;
    return sentences[static_cast<std::size_t>(index)];
}

int CDialogue::GetSentencesCount() { return static_cast<int>(sentences.size()); }

void CDialogue::Release() { Destroy(this); }
