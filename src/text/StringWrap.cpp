/*
 * Creates, hands over and ends pooled wrappers of wide text, and wraps that text to a pixel width.
 * An owner set by TakeOver blocks Destroy and any other take-over until GiveBack or EndOwned
 * clears it. Every end goes through the pool, so the object stays valid afterwards.
 */
#include "text/StringWrap.h"

#include "core/Check.h"

#include "text/TextMeasure.h"
#include "text/WordWrap.h"

CStringWrap* CStringWrap::Create(std::u16string text) {
    CStringWrap* wrap = CScriptObjectPool<CStringWrap>::Instance().Acquire();
    wrap->text = std::move(text);
    return wrap;
}

void CStringWrap::Destroy(CStringWrap* wrap) {
    if (!IsFree(wrap, "ending it")) return;
    CScriptObjectPool<CStringWrap>::Instance().Release(wrap);
}

bool CStringWrap::TakeOver(CStringWrap* wrap, const void* holder, const char* what) {
    // Taking a null wrapper, or one this holder already owns, succeeds without checks. The freedom
    // and liveness checks apply only to a real change of holder.
    if (!wrap || (wrap->holder_ == holder && wrap->owner_)) return true;
    if (!IsFree(wrap, "handing it to another holder")) return false;
    // A wrapper already ended (a native pointer that outlived its release) has nothing to hold.
    if (!(SOFT_CHECK(REPORT_TRIVIAL, wrap->alive_) << what << " was given a text that has ended").Ok()) return false;
    wrap->holder_ = holder;
    wrap->owner_ = what;
    return true;
}

bool CStringWrap::IsFree(const CStringWrap* wrap, const char* use) {
    if (!wrap || !wrap->owner_) return true;
    (SOFT_CHECK(REPORT_TRIVIAL, false) << "the text belongs to " << wrap->owner_ << "; " << use << " is refused")
        .Verify();
    return false;
}

void CStringWrap::GiveBack(CStringWrap* wrap) {
    if (!wrap) return;
    wrap->holder_ = nullptr;
    wrap->owner_ = nullptr;
}

void CStringWrap::EndOwned(CStringWrap* wrap) {
    // The owner is cleared first, so the IsFree check in Destroy passes for the holder's own
    // wrapper.
    GiveBack(wrap);
    Destroy(wrap);
}

// The copy is a new wrapper with the same text and no owner.
CStringWrap* CStringWrap::GetCopy() { return Create(text); }

void CStringWrap::Release() { Destroy(this); }

int CStringWrap::CharWidth(char16_t c, void* context) {
    const auto* ctx = static_cast<const TCharWidthContext*>(context);
    return ctx->measure->GetCharWidth(c, ctx->font);
}

std::u16string CStringWrap::GetWrapped(int width, int font, ITextMeasure& measure) const {
    TCharWidthContext context{&measure, font};
    WordWrapSettings settings;
    settings.options = WORDWRAP_RULES;
    settings.width = &CharWidth;
    settings.context = &context;
    return WrapText(text, width, settings);
}

std::u16string CStringWrap::GetWrapped(int width, int font) const {
    ITextMeasure* measure = GetTextMeasure();
    if (measure == nullptr) return text;
    return GetWrapped(width, font, *measure);
}
