#pragma once

// CStringWrap: the script-visible holder of one localised wide text. Scripts receive wrappers from the
// application (GetLocalizedString, GetEmptyString), from dialogues and from the input devices (key names),
// and either release them or hand them to a native member that takes them over (GUI texts and labels, the
// application's measuring methods, GetLocalizedString parameter values).
//
// Wrappers are made with Create and ended with Destroy (or the script's Release), never with new/delete:
// see ScriptObjectPool.h for why a released wrapper stays a valid, empty object.
//
// A wrapper a native member takes over (TakeOver) belongs to that member until it ends it (EndOwned) or
// gives it back (GiveBack): meanwhile a release or DeleteObject by a script, another take-over and a member
// that would end it after use are refused with a report, so no release elsewhere can end the owner's text.

#include <string>

#include "ossel/ScriptableClass.h"
#include "text/ScriptObjectPool.h"

class ITextMeasure;

class CStringWrap : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CStringWrap)

public:
    static CStringWrap* Create(std::u16string text = {});
    // Ends a wrapper; nothing for null or a wrapper already ended, a report and nothing for one an owner holds.
    static void Destroy(CStringWrap* wrap);

    // Ownership by a native holder; `what` names it in reports (static text). TakeOver is true for null and
    // for a wrapper the holder already has; for one another holder has, or one already ended, it reports and
    // is false.
    static bool TakeOver(CStringWrap* wrap, const void* holder, const char* what);
    // True for null and a wrapper no owner holds; else a report that `use` was refused, and false.
    static bool IsFree(const CStringWrap* wrap, const char* use);
    // The owner lets the wrapper go: it is free again (the script's, if a script still names it).
    static void GiveBack(CStringWrap* wrap);
    // The owner ends the wrapper it holds.
    static void EndOwned(CStringWrap* wrap);
    // What holds the wrapper, null while it is free.
    const char* Owner() const { return owner_; }

    // Script members.
    CStringWrap* GetCopy();
    void Release();
    // Ended through its pool, never deleted.
    void DeleteByScript() override { Destroy(this); }

    // The text broken into lines (joined by line feeds) that fit `width` pixels in font `font`, measured by
    // the installed text measurer; the text unchanged while none is installed.
    std::u16string GetWrapped(int width, int font) const;
    std::u16string GetWrapped(int width, int font, ITextMeasure& measure) const;
    // The width callback of the wrap: `context` is a TCharWidthContext.
    struct TCharWidthContext {
        ITextMeasure* measure;
        int font;
    };
    static int CharWidth(char16_t c, void* context);

    bool IsAlive() const { return alive_; }

    std::u16string text;

private:
    friend class CScriptObjectPool<CStringWrap>;
    CStringWrap() = default;
    ~CStringWrap() override = default;
    void Clear() {
        std::u16string().swap(text);
        holder_ = nullptr;
        owner_ = nullptr;
    }

    bool alive_ = false;
    const void* holder_ = nullptr;
    const char* owner_ = nullptr;
};
