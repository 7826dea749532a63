#include "text/StringWrap.h"

#include "text/TextMeasure.h"
#include "text/WordWrap.h"

CStringWrap* CStringWrap::Create(std::u16string text) {
    CStringWrap* wrap = CScriptObjectPool<CStringWrap>::Instance().Acquire();
    wrap->text = std::move(text);
    return wrap;
}

void CStringWrap::Destroy(CStringWrap* wrap) { CScriptObjectPool<CStringWrap>::Instance().Release(wrap); }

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
