#pragma once

// The script dialogue objects: a CDialogue is a snapshot of one dialogue of the text database, a list of
// CDialogueSentence objects with speaker, text (a CStringWrap the sentence owns), sound id and pause.
// A dialogue belongs to the script until it calls Release; its sentences belong to it, and a sentence a script
// ends leaves its dialogue's list.
//
// Like wrappers, both are made with Create and ended with Destroy / Release (see ScriptObjectPool.h).

#include <string>
#include <vector>

#include "ossel/ScriptableClass.h"
#include "text/ScriptObjectPool.h"

class CDialogue;
class CStringWrap;
class TextDB;
struct SentenceEntry;

class CDialogueSentence : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CDialogueSentence)

public:
    // Who and sound copied, message a new wrapper of the entry's text, pause as given (-1, "none", is 0).
    static CDialogueSentence* Create(const SentenceEntry& entry);
    static void Destroy(CDialogueSentence* sentence);

    // Script members. A sentence whose message a script set to null has an empty message.
    bool IsMessageEmpty();
    CStringWrap* GetMessageCopy();
    int GetMessageLength();
    // Ended through its pool, never deleted; it leaves its dialogue's list first.
    void DeleteByScript() override;
    // The script's write of `message`: the sentence takes the new wrapper over (one another holder has is
    // refused with a report) and gives the earlier one back without ending it; it ends the one it holds
    // when it ends.
    void SetMessage(CStringWrap* wrap);

    bool IsAlive() const { return alive_; }

    std::string who;
    // Taken over (CStringWrap::TakeOver); written by scripts through SetMessage.
    CStringWrap* message = nullptr;
    std::string sound;
    float pause = 0.0f;

private:
    friend class CScriptObjectPool<CDialogueSentence>;
    CDialogueSentence() = default;
    ~CDialogueSentence() override = default;
    void Clear();

    bool alive_ = false;
    // The dialogue whose list holds the sentence, null once it left it.
    CDialogue* dialogue_ = nullptr;
    friend class CDialogue;
};

class CDialogue : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CDialogue)

public:
    // One sentence per sentence of the database's dialogue `id`; no sentences for an unknown id or no
    // database.
    static CDialogue* Create(const char* id, const TextDB* database);
    static void Destroy(CDialogue* dialogue);

    // Script members. GetSentence gives null outside 0..count-1.
    CDialogueSentence* GetSentence(int index);
    int GetSentencesCount();
    void Release();
    // Ended through its pool, never deleted.
    void DeleteByScript() override { Destroy(this); }

    bool IsAlive() const { return alive_; }

    std::vector<CDialogueSentence*> sentences;

private:
    friend class CScriptObjectPool<CDialogue>;
    CDialogue() = default;
    ~CDialogue() override = default;
    void Clear();

    bool alive_ = false;
};
