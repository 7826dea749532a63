#pragma once

// CStringWrap: the script-visible holder of one localised wide text. Scripts receive wrappers from the
// application (GetLocalizedString, GetEmptyString), from dialogues and from the input devices (key names),
// and either release them or hand them to a native member that takes them over (GUI texts and labels, the
// application's measuring methods, GetLocalizedString parameter values).
//
// Wrappers are made with Create and ended with Destroy (or the script's Release), never with new/delete:
// see ScriptObjectPool.h for why a released wrapper stays a valid, empty object.

#include <string>

#include "ossel/ScriptableClass.h"
#include "text/ScriptObjectPool.h"

class ITextMeasure;

class CStringWrap : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CStringWrap)

public:
    static CStringWrap* Create(std::u16string text = {});
    // Ends a wrapper; nothing for null or a wrapper already ended.
    static void Destroy(CStringWrap* wrap);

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
    void Clear() { std::u16string().swap(text); }

    bool alive_ = false;
};
