/*
 * Builds and animates two script-less loading screens as CGuiMenu subclasses, using the helpers in
 * the anonymous namespace to make frames and texts. The start-up screen steps from logo to title
 * to ship on the host's program time. It drives one full-screen fader, then slides the ship and
 * flickers its light and arc groups with FlickerGroup. The mission-load screen has two forms. With
 * no tip it is a logo with spinning wheels; with a tip it cross-fades two random pictures and
 * shows a prompt once loading is done. Each screen ends itself with Delete after loadingFinished
 * is set, and the tip form also waits for a press.
 */
#include "gui/GuiMenuLoading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gui/GuiControls.h"
#include "gui/GuiCreator.h"
#include "gui/GuiGameView.h"
#include "gui/GuiHost.h"
#include "platform/windows/WinUser.h"
#include "render/BitmapFont.h"
#include "render/TextureManager.h"
#include "sound/ZelmSoundEngine.h"
#include "text/StringWrap.h"

namespace {

// Colours go straight into the packed color fields; kInvisibleWhite is the starting colour of the
// loading texts until a GreyPulse replaces it.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFFA0A0A0u;
constexpr std::uint32_t kDarkGrey = 0xFF808080u;
constexpr std::uint32_t kInvisibleWhite = 0x00FFFFFFu;
// The same index is used for measuring (TextWidth, TextHeight) and for drawing "LOADING", so the
// measured size matches the drawn glyphs.
constexpr int kTextFont = 2;

// Every fader value passes through here so a late or early tick cannot push the fade outside 0..1.
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// A frame of a pixel size with an image (none for an empty name), added to `parent`.
CGuiObject* AddFrame(CGuiObject* parent, std::int32_t w, std::int32_t h, const char* image,
                     std::uint32_t colour = kWhite) {
    // A null or empty image gives a plain coloured frame; the fader and the backdrop rely on this.
    CGuiObject* frame = CGuiCreator::NewFrame();
    frame->SetSizeInPixels(w, h);
    frame->color = colour;
    if (image && *image) frame->SetBackgroundTexture(image);
    parent->AddChild(frame);
    return frame;
}

// A part of the shared ship picture: not snapped to pixels, clipped, hidden, scaled like the picture.
CGuiObject* AddShipPart(CGuiObject* parent, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                        const char* image, float scale) {
    // Parts start hidden until the ship step reveals them. resolutionScale carries the window
    // factor k, and smoothPosition lets the sine slide use fractional positions.
    CGuiObject* part = AddFrame(parent, w, h, image);
    part->smoothPosition = true;
    part->SetPositionInPixels(x, y);
    part->clipTexture = true;
    part->hidden = true;
    part->resolutionScale = scale;
    return part;
}

// The localised text of `key` as a text object of the GUI (empty without a host).
CStringWrap* Localised(const char* key) {
    // Never returns null: a missing host or a failed lookup yields a new empty wrap, so callers
    // can read ->text directly.
    IGuiHost* host = GuiHost();
    CStringWrap* text = host ? host->CreateLocalizedString(key) : nullptr;
    return text ? text : CStringWrap::Create();
}

std::u16string LocalisedText(const char* key) {
    // The wrap is destroyed after its text is copied; callers keep only the string.
    CStringWrap* wrap = Localised(key);
    std::u16string text = wrap->text;
    CStringWrap::Destroy(wrap);
    return text;
}

int TextWidth(std::u16string_view text) {
    IGuiHost* host = GuiHost();
    return host ? host->GetWideTextWidth(text, kTextFont) : 0;
}

int TextHeight(std::u16string_view text) {
    IGuiHost* host = GuiHost();
    // Returns 0 without a host, with a font index past the host's fonts or with a null font.
    if (!host || kTextFont >= host->GetFontCount()) return 0;
    CBitmapFont* font = host->GetFont(kTextFont);
    if (!font) return 0;
    float h = 0;
    // Only the height pointer is passed; the float result is truncated to whole pixels.
    MeasureTextW(std::u16string(text).c_str(), font->glyphTable, nullptr, &h);
    return static_cast<int>(h);
}

// "LOADING" in grey in the text font, sized and placed by the caller.
CGuiText* MakeLoadingText() {
    CGuiText* text = CGuiCreator::NewText(Localised("LOADING"));
    text->color = kGrey;
    text->borderColor = 0;
    text->SetFont(kTextFont);
    return text;
}

// A text sized after it was made is wrapped again at its width.
void Rewrap(CGuiText* text) { text->SetText(text->textSource); }

// Puts the same grey level in all three channels, e.g. g = 0.69 and alpha 1 gives an opaque mid
// grey.
std::uint32_t GreyPulse(float alpha, float g) { return PackGuiColor({g, g, g, alpha}); }

}  // namespace

// `active` is one-based: member i is raised toward `maximum` when i + 1 == active, and all others
// sink to 0 by `step` per call. A value matching no member fades the whole group out. Example:
// with two lights and active 1, light 0 climbs 0.015 per tick to 1.0 while light 1 falls to 0.
void FlickerGroup(std::span<CGuiObject* const> members, std::int32_t& active, float step, float maximum,
                  CRandom& random) {
    bool settled = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
        CGuiObject* member = members[i];
        if (!member) continue;
        if (static_cast<std::int32_t>(i + 1) == active) {
            // Exact comparison works because an overshoot is clamped to exactly `maximum` below.
            if (member->alpha == maximum) continue;
            member->alpha += step;
            // The tick that clamps leaves `settled` true, so a group can settle on the same call
            // its last member arrives.
            if (member->alpha > maximum)
                member->alpha = maximum;
            else
                settled = false;
        } else if (member->alpha != 0.0f) {
            member->alpha -= step;
            if (member->alpha < 0.0f)
                member->alpha = 0.0f;
            else
                settled = false;
        }
    }
    // While any member is still moving the current choice is kept.
    if (!settled) return;
    // size + 1 choices so the draw can name no member as well as each one; it is redrawn until it
    // differs from `active`.
    const std::int32_t choices = static_cast<std::int32_t>(members.size()) + 1;
    std::int32_t next = active;
    while (next == active) next = ScaleRandom(random.Next(), choices);
    active = next;
}

// ---- the start-up screen -----------------------------------------------------------------------------------

void CGuiMenuLoadingPregame::SetFader(float a) {
    // Alpha and targetAlpha are set together so the fader shows exactly `a` this tick.
    fader->alpha = a;
    fader->targetAlpha = a;
}

void CGuiMenuLoadingPregame::Init() {
    IGuiHost* host = GuiHost();
    // Loads the logo sound banks before the title step plays its cue.
    if (host) host->LoadLogoSoundBanks();

    // A missing pack loads nothing; the elements then draw without their images.
    std::vector<TPreloadedTexture*> textures;
    // Without a host the textures have no keeper and are released at once.
    LoadTexturePack("initialTextures.all", &textures);
    for (TPreloadedTexture* texture : textures) {
        if (host)
            host->KeepLoadingScreenTexture(texture);
        else
            ReleaseTexture(texture);
    }

    const auto W = static_cast<std::int32_t>(GuiScreenWidth());
    const auto H = static_cast<std::int32_t>(GuiScreenHeight());
    const float w = GuiScreenWidth(), h = GuiScreenHeight();
    SetSizeInPixels(W, H);
    SetPositionInPixels(0, 0);
    color = kWhite;

    const TGuiPoint window = host ? host->GetConfiguredWindowSize() : TGuiPoint{1280, 720};
    // k is the larger of the two ratios to 1280x720; 1920x1080 gives 1.5, and 1920x1200 gives
    // max(1.5, 1.667) = 1.667.
    const float k = std::max(static_cast<float>(window.x) / 1280.0f, static_cast<float>(window.y) / 720.0f);

    logoFrame = AddFrame(this, 1024, 512, "logo");
    // Centres the 1024x512 logo in pixels.
    logoFrame->SetPositionInPixels(W / 2 - 512, H / 2 - 256);

    titleFrame = AddFrame(this, 195, 720, "LOADING_INITIAL_LOGO");
    // Centres the title in screen fractions: half its width and height as fractions are taken from
    // 0.5.
    titleFrame->SetPosition(0.5f - 195.0f / w / 2.0f, 0.5f - 720.0f / h / 2.0f);
    titleFrame->clipTexture = true;
    titleFrame->SetTextureOffset(1, 304);
    titleFrame->hidden = true;

    // The ship is wider than a 1280 screen; its x position is animated in the ship step.
    shipFrame = AddShipPart(this, 1636, 720, 0, 0, "LOADING_INITIAL_SHIP", k);
    const char* lightNames[] = {"LOADING_INITIAL_LIGHT_A", "LOADING_INITIAL_LIGHT_B"};
    // The lights and arcs are children of the ship so they slide with it.
    for (std::size_t i = 0; i < lights.size(); ++i)
        lights[i] = AddShipPart(shipFrame, 385, 127, 574, 135, lightNames[i], k);
    const char* arc2Names[] = {"LOADING_INITIAL_ARCING_02_A", "LOADING_INITIAL_ARCING_02_B"};
    for (std::size_t i = 0; i < arcs2.size(); ++i)
        arcs2[i] = AddShipPart(shipFrame, 199, 127, 1040, 347, arc2Names[i], k);
    const char* arc1Names[] = {"LOADING_INITIAL_ARCING_01_A", "LOADING_INITIAL_ARCING_01_B",
                               "LOADING_INITIAL_ARCING_01_C"};
    for (std::size_t i = 0; i < arcs1.size(); ++i)
        arcs1[i] = AddShipPart(shipFrame, 209, 209, 1127, 260, arc1Names[i], k);
    // Zero matches no member, so each group's first call only fades and then draws a first choice
    // once settled.
    lightsActive = arcs2Active = arcs1Active = 0;

    topLogoFrame = AddFrame(this, 361, 105, "LOADING_INITIAL_LOGO");
    topLogoFrame->SetPosition(0.5f - 361.0f / w / 2.0f, 0.05f);
    topLogoFrame->clipTexture = true;
    topLogoFrame->SetTextureOffset(1, 131);
    topLogoFrame->hidden = true;

    // The fader covers the whole screen with no image; SetFader(0) starts it transparent.
    fader = AddFrame(this, W, H, nullptr);
    fader->SetPositionInPixels(0, 0);
    SetFader(0.0f);

    loadingText = MakeLoadingText();
    const std::u16string word = loadingText->textSource ? loadingText->textSource->text : std::u16string();
    // Width as a screen fraction plus a 0.05 margin: a 200-pixel word on a 1280 screen gives
    // 0.15625 + 0.05 = 0.20625. The height has a floor of 0.07.
    const float wf = static_cast<float>(TextWidth(word)) / w + 0.05f;
    const float hf = std::max(static_cast<float>(TextHeight(word)) / h, 0.07f);
    loadingText->SetSizeInPixels(TruncGui(std::floor(w * wf)), TruncGui(std::floor(h * hf)));
    // Right-aligned: its right edge sits on the screen edge.
    loadingText->SetPosition(1.0f - wf, 0.85f);
    loadingText->color = kInvisibleWhite;
    Rewrap(loadingText);

    // Behind the text: added first, drawn first.
    loadingBackdrop =
        AddFrame(this, TruncGui(std::floor(w * (wf + 0.01f))), TruncGui(std::floor(h * hf)), nullptr, 0x00000000u);
    // The backdrop is 0.01 wider than the text and starts fully transparent; the ship step raises
    // its alpha to 0.5.
    loadingBackdrop->SetPosition(1.0f - wf, 0.85f);
    // Added after the backdrop, so it is drawn above it.
    AddChild(loadingText);

    stepStartTime = 0.0f;
    // The logo step lasts until 5 s on the program clock; each later step starts from the previous
    // nextStepTime.
    nextStepTime = 5.0f;
    step = kStepLogo;
}

void CGuiMenuLoadingPregame::Tick() {
    // A null fader means Init has not run yet.
    if (deleted || !fader) return;
    IGuiHost* host = GuiHost();
    // Without the application there is no clock, sound or text: the screen only waits for the loading.
    if (!host) {
        if (loadingFinished) Delete();
        return;
    }
    const float now = static_cast<float>(host->GetProgramTime());
    float remaining = nextStepTime - now;
    float elapsed = now - stepStartTime;

    if (step == kStepLogo) {
        // During the last second of the logo the fader rises: 0.25 s left gives 0.75.
        if (remaining > 0.0f && remaining < 1.0f) SetFader(Clamp01(1.0f - remaining));
        if (remaining <= 0.0f) {
            step = kStepTitle;
            logoFrame->hidden = true;
            titleFrame->hidden = false;
            // The next step starts from the scheduled time, not from `now`, so a late tick does
            // not shift the timeline. remaining and elapsed are recomputed so the title step runs
            // in this same tick.
            stepStartTime = nextStepTime;
            color = kWhite;
            nextStepTime += 5.0f;
            remaining = nextStepTime - now;
            elapsed = now - stepStartTime;
        }
    }

    if (step == kStepTitle) {
        ZelmSoundEngine* sound = host->GetSoundEngine();
        IGuiGameView* game = GuiGameView();
        const bool skipping = game && game->IsSkippingCutscene();
        // The engine starts a name at most once until its started names are cleared, which the main
        // thread does not do while it loads: the jingle plays once.
        if (sound && !sound->soundDisabled && !skipping) sound->PlayCueByName("logo:logo", false, nullptr, false);
        // The title's first half second fades the fader from 1 down to 0; its last half second
        // fades it back up (0.25 s left gives 0.5).
        if (elapsed < 0.5f) {
            SetFader(Clamp01(1.0f - 2.0f * elapsed));
        } else if (remaining < 0.5f) {
            if (remaining > 0.0f) {
                SetFader(1.0f - 2.0f * remaining);
            } else {
                shipFrame->hidden = false;
                for (CGuiObject* light : lights) light->hidden = false;
                for (CGuiObject* arc : arcs2) arc->hidden = false;
                // The third arc stays hidden for good but keeps its turn in the flicker.
                arcs1[0]->hidden = false;
                arcs1[1]->hidden = false;
                topLogoFrame->hidden = false;
                stepStartTime = nextStepTime;
                step = kStepShip;
                elapsed = now - stepStartTime;
                if (sound) {
                    // Only a valid (non-negative) music handle is given to the host.
                    const std::int32_t music = sound->PlayMusic("Logo:LoadingMusic");
                    if (music >= 0) host->SetStartupLoadingMusic(music);
                }
            }
        }
    }

    if (step == kStepShip) {
        // The fader clears over the ship step's first half second.
        SetFader(elapsed < 0.5f ? Clamp01(1.0f - 2.0f * elapsed) : 0.0f);
        const float u = 356.0f / GuiScreenWidth();
        // With u = 356 / screen width, x swings between -u (sin = 1) and 0 (sin = -1); 0.07 rad/s
        // makes one swing last about 90 s.
        shipFrame->SetPosition(-u / 2.0f - (u / 2.0f) * std::sin(0.07f * elapsed), 0.0f);
        FlickerGroup(lights, lightsActive, 0.015f, 1.0f, flickerRandom);
        FlickerGroup(arcs2, arcs2Active, 0.1f, 1.0f, flickerRandom);
        // A maximum of 1.3 keeps the near arc at or above 1 for longer: about 22 ticks up and 22
        // down at 0.06.
        FlickerGroup(arcs1, arcs1Active, 0.06f, 1.3f, flickerRandom);

        // g pulses between 0.39 and 0.99. The text's alpha reaches 1 at 1 s into the step, and the
        // backdrop's alpha tops out at 0.5 at 1 s.
        const float g = std::sin(4.0f * now) * 0.3f + 0.69f;
        loadingText->color = GreyPulse(std::min(2.0f * (elapsed - 0.5f), 1.0f), g);
        loadingBackdrop->color = PackGuiColor({0.0f, 0.0f, 0.0f, std::min(elapsed - 0.5f, 0.5f)});
        // The screen lasts at least 2 s into the ship step, even if loading finished earlier.
        if (loadingFinished && elapsed > 2.0f) Delete();
    }
}

// ---- the screen of a mission load ----------------------------------------------------------------------------

void CGuiMenuLoading::Init() {
    // The clock and `elapsed` restart together so Tick's first dt is measured from Init.
    clock.Reset(0.0);
    elapsed = 0;
    IGuiGameView* game = GuiGameView();
    const std::string tip = game ? game->GetMissionLoadingTip() : std::string();

    const auto W = static_cast<std::int32_t>(GuiScreenWidth());
    const auto H = static_cast<std::int32_t>(GuiScreenHeight());
    const float w = GuiScreenWidth(), h = GuiScreenHeight();
    SetSizeInPixels(W, H);
    SetPositionInPixels(0, 0);

    const float w1 = 32.0f / w, w2 = 16.0f / w;
    // No game view also yields an empty tip and so the logo form.
    logoVariant = tip.empty();
    if (logoVariant) {
        color = 0xFF000000u;
        CGuiObject* logo = AddFrame(this, 1024, 512, "logo_ZELM_small");
        logo->SetPositionInPixels(W / 2 - 512, H / 2 - 256);
        loadingText = MakeLoadingText();
        const int textWidth = TextWidth(loadingText->textSource->text);
        loadingText->SetSizeInPixels(textWidth, TruncGui(std::floor(0.07f * h)));
        // Right-aligned to 0.9 so the wheel centred at 0.92 sits just after the text.
        loadingText->SetPosition(0.9f - static_cast<float>(textWidth) / w, 0.76f);
        loadingText->color = kInvisibleWhite;
        Rewrap(loadingText);
        AddChild(loadingText);
        // Both wheels start with colour 0; Tick gives them their greys after 4 s.
        wheel = AddFrame(this, 32, 32, "loading_wheel", 0);
        wheel->SetPosition(0.92f - w1 / 2.0f, 0.76f);
        smallWheel = AddFrame(this, 16, 16, "loading_wheel", 0);
        // The small wheel sits up and to the right of the big one, by 0.45 of the big wheel's
        // width fraction.
        smallWheel->SetPosition(0.92f - w2 / 2.0f + 0.45f * w1, 0.76f - 0.45f * w1);
        return;
    }

    color = 0x66000000u;
    // The pictures come from a generator of the loading screens' own, which goes on from one load to the
    // next: a draw from the shared one would make the game's sequence depend on how many loads showed a
    // tip. One draw is thrown away before the two pictures are chosen.
    static CRandom pictures;
    (void)ScaleRandom(pictures.Next(), 15);
    // Picks two different pictures from six choices. The name is a + 1 in two digits, so a = 2
    // gives LOADING_SCREEN_03.
    const std::int32_t a = ScaleRandom(pictures.Next(), 6);
    std::int32_t b = ScaleRandom(pictures.Next(), 6);
    while (b == a) b = ScaleRandom(pictures.Next(), 6);
    char name[32];
    std::snprintf(name, sizeof name, "LOADING_SCREEN_%02i", a + 1);
    firstPicture = AddFrame(this, W, H, name);
    firstPicture->SetPositionInPixels(0, 0);
    std::snprintf(name, sizeof name, "LOADING_SCREEN_%02i", b + 1);
    secondPicture = AddFrame(this, W, H, name);
    secondPicture->SetPositionInPixels(0, 0);
    // The second picture starts transparent and is cross-faded in by Tick.
    secondPicture->alpha = 0.0f;

    CGuiObject* logo =
        AddFrame(this, TruncGui(std::floor(0.182f * w)), TruncGui(std::floor(0.091f * w)), "zlem_logo.tga");
    logo->SetPosition(0.409f, 0.04f);
    CGuiObject* band = AddFrame(this, W, TruncGui(std::floor(0.18f * h)), nullptr, 0x80000000u);
    band->SetPosition(0.0f, 0.65f);

    // The tip string is a localisation key.
    CGuiText* tipText = CGuiCreator::NewText(Localised(tip.c_str()));
    tipText->color = kWhite;
    tipText->borderColor = 0;
    tipText->SetFont(3);
    tipText->SetSizeInPixels(TruncGui(std::floor(0.6f * w)), TruncGui(std::floor(0.12f * h)));
    tipText->SetPosition(0.2f, 0.65f);
    Rewrap(tipText);
    AddChild(tipText);

    loadingText = MakeLoadingText();
    const int textWidth = TextWidth(loadingText->textSource->text);
    loadingText->SetSizeInPixels(textWidth, TruncGui(std::floor(0.07f * h)));
    // The right edge is at 0.8, next to the wheels centred at 0.82.
    loadingText->SetPosition(0.8f - static_cast<float>(textWidth) / w, 0.76f);
    Rewrap(loadingText);
    AddChild(loadingText);
    wheel = AddFrame(this, 32, 32, "loading_wheel", kGrey);
    wheel->SetPosition(0.82f - w1 / 2.0f, 0.76f);
    smallWheel = AddFrame(this, 16, 16, "loading_wheel", kDarkGrey);
    smallWheel->SetPosition(0.82f - w2 / 2.0f + 0.45f * w1, 0.76f - 0.45f * w1);

    // Both prompts are localised once here; ShowPrompt picks one by the primary player's device.
    keyboardPrompt = LocalisedText("PC_MENU_PRESS_SPACE_TO_CONTINUE");
    padPrompt = LocalisedText("MENU_STARTSCREENTEXT");
}

void CGuiMenuLoading::ShowPrompt() {
    // promptShown keeps Tick from building the prompt again.
    promptShown = true;
    IGuiHost* host = GuiHost();
    loadingText->SetSize(1.0f, 0.07f);
    loadingText->hidden = false;
    bool keyboard = false;
    if (host) {
        const CGameInput* input = host->GetGameInput(host->GetPrimaryPlayerInput());
        // Only a keyboard primary input gets the keyboard prompt; no host or no input gives the
        // pad text.
        keyboard = input && input->type == GAMEINPUT_KEYBOARD;
    }
    const std::u16string& prompt = keyboard ? keyboardPrompt : padPrompt;
    // Made here, on the loading-screen thread, only once the main thread waits for this screen to end.
    const float width = static_cast<float>(TextWidth(prompt)) / GuiScreenWidth();
    loadingText->SetSize(width, 0.07f);
    loadingText->SetPosition(0.9f - width, 0.76f);
    loadingText->SetText(CStringWrap::Create(prompt));
    // Colour 0 on the wheels ends their display once the prompt replaces the loading text.
    wheel->color = 0;
    smallWheel->color = 0;
}

bool CGuiMenuLoading::PlayerPressed() {
    // A window asked to close ends the wait too: nobody may be there to press anything.
    if (CloseRequestPending()) return true;
    IGuiHost* host = GuiHost();
    if (!host) return false;
    host->UpdateControllers();
    // A pad confirm returns before the keyboard, mouse and game inputs are updated.
    if (host->IsPadConfirmJustPressed()) return true;
    host->UpdateKeyboardMouse();
    host->UpdateGameInputs();
    // A non-negative result from GameInputJustPressed counts as a press.
    return host->IsKeyJustPressed(kKeySpace) || host->IsKeyJustPressed(kKeyEnter) ||
           host->GameInputJustPressed(kActionConfirm) >= 0 || host->GameInputJustPressed(kActionSkip) >= 0;
}

void CGuiMenuLoading::Tick() {
    if (deleted || !loadingText) return;
    const double now = clock.GetTime();
    // dt is the clock time since the previous tick. The big wheel turns by dt and the small one
    // twice as fast in the other direction.
    const double dt = now - elapsed;
    elapsed = now;
    const float step = static_cast<float>(dt);
    wheel->rotation += step;
    smallWheel->rotation -= 2.0f * step;

    if (logoVariant) {
        // After 4 s the text begins pulsing and the wheels take their greys; before that they stay
        // as Init left them.
        if (elapsed > 4.0) {
            IGuiHost* host = GuiHost();
            const float programTime = host ? static_cast<float>(host->GetProgramTime()) : 0.0f;
            const float g = std::sin(4.0f * programTime) * 0.3f + 0.69f;
            loadingText->color = GreyPulse(std::min(2.0f * (static_cast<float>(elapsed) - 0.5f), 1.0f), g);
            wheel->color = kGrey;
            smallWheel->color = kDarkGrey;
        }
        // The logo form ends as soon as loading is finished, with no prompt.
        if (loadingFinished) Delete();
        return;
    }

    // Toggles which picture is wanted every 5 s of clock time.
    if (switchTime < elapsed) {
        showSecond = !showSecond;
        switchTime += 5.0f;
    }
    // The first picture is re-made opaque every tick; only a fully faded-in second picture hides
    // it.
    firstPicture->alpha = firstPicture->targetAlpha = 1.0f;
    if (showSecond) {
        // Fades at 1 per second of dt, so at 60 ticks a second the cross-fade takes about 60
        // ticks.
        secondPicture->alpha += step;
        if (secondPicture->alpha > 1.0f) {
            secondPicture->alpha = 1.0f;
            firstPicture->alpha = firstPicture->targetAlpha = 0.0f;
        }
    } else {
        secondPicture->alpha -= step;
        if (secondPicture->alpha < 0.0f) secondPicture->alpha = 0.0f;
    }

    if (loadingFinished && !promptShown) ShowPrompt();
    if (!promptShown) return;
    // Nobody can press anything without the application's devices.
    if (!GuiHost()) {
        Delete();
        return;
    }
    // The prompt pulses on the screen's own clock at full opacity.
    const float g = std::sin(4.0f * static_cast<float>(elapsed)) * 0.3f + 0.69f;
    loadingText->color = GreyPulse(1.0f, g);
    if (PlayerPressed()) Delete();
}
