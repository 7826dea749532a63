// The game's overlays before rendering and the lists behind them: which actors get health bars, the
// mission arrows' life, placement and captions, and the radar groups as scripts and the radar change them.
// The test camera projects a world point onto itself: (0, 0, 0.5) is the centre of the 1280 x 720 screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "GameWorldFixture.h"
#include "actors/Actor.h"
#include "gui/GuiGameView.h"
#include "gui/GuiRenderCommands.h"
#include "ossel/Limits.h"
#include "platform/sound/XACT3StandIn.h"
#include "render/BitmapFont.h"
#include "render/TextureManager.h"
#include "scene/ObjectNode.h"
#include "sound/ZelmSoundEngine.h"
#include "support/ScopedValue.h"
#include "support/ScreenCapture.h"
#include "text/StringWrap.h"
#include "text/TextDB.h"

namespace {

using skerrow::test::ScopedValue;
using skerrow::test::ScreenCapture;

class Overlays : public gametest::GameWorldWithApp {
protected:
    // The script extends kGameScript. RemoveMissionArrowObject only counts its calls, so a test
    // can see how often the game invoked it. Mark calls each overlay entry point once on target.
    // Unmark undoes them in turn, then sets seen only if GetPlayer(-1) or AddShip(0, 1) gives an
    // object or ForgetScript("_none.sc") reports true. A seen still empty therefore shows that all
    // three failed without stopping the script.
    std::string GameScriptSource() const override {
        return std::string(gametest::kGameScript) +
               "int arrowsRemoved = 0;\n"
               "void RemoveMissionArrowObject() { arrowsRemoved = arrowsRemoved + 1; }\n"
               "CGame game;\n"
               "CActor target;\n"
               "int group = 0;\n"
               "float stain = 0.0;\n"
               "void Mark() {\n"
               "  group = game.AddRadarObject(target, 5);\n"
               "  game.AddRadarObjectToGroup(target, group);\n"
               "  game.AddArrowObject(target, \"FIND_IT\", -1, 2.0, true);\n"
               "  game.AddNonDestroyableWithHealth(target);\n"
               "  stain = game.LockStainHeight();\n"
               "  game.UnlockStainHeight(stain);\n"
               "}\n"
               "void Unmark() {\n"
               "  game.RemoveRadarObject(target);\n"
               "  game.RemoveRadarObjectGroup(group);\n"
               "  game.RemoveAllRadarObjects();\n"
               "  game.SetCurrentArrowText(NULL);\n"
               "  game.RemoveAllArrowObjects();\n"
               "  if (game.GetPlayer(-1) != NULL || game.AddShip(0, 1) != NULL) seen = \"player\";\n"
               "  if (game.ForgetScript(\"_none.sc\")) seen = \"forgot\";\n"
               "}\n";
    }
    void SetUp() override {
        GameWorldWithApp::SetUp();
        game->cameraFocus = {0.0f, 0.0f, 0.5f};
    }
    void TearDown() override {
        // Some tests point the game at the fixture's arrow member; the pointer is cleared before
        // the base teardown runs so the game keeps no address of it.
        game->arrowTexture = nullptr;
        // Each held actor carries the one reference NewActor took; releasing it here leaves only
        // references that the game or its lists still hold.
        for (CActor* actor : held) actor->Release();
        held.clear();
        GameWorldWithApp::TearDown();
    }

    // An actor held by the test (and by the game when entered), at the point.
    CActor* NewActor(float x, float y, float z, bool enter = false) {
        // A new actor counts no references; the AddRef makes the test's reference the one that
        // each later expected count of 1 stands for.
        auto* actor = new CActor("");
        actor->AddRef();
        held.push_back(actor);
        actor->position.x = x;
        actor->position.y = y;
        actor->position.z = z;
        if (enter) game->AddActor(actor);
        return actor;
    }
    // One frame of overlays at the game time; what it queued.
    std::unique_ptr<ScreenCapture> Frame(float gameTime, float step) {
        // The capture is made before PreRender so it records the commands that frame queues;
        // callers read them through Of<T>() or commands.
        auto screen = std::make_unique<ScreenCapture>(1280, 720);
        // Arrows age across these frames, so a test passes both the absolute time and the step it
        // advanced by.
        game->time = gameTime;
        ei.gameTimeDelta = step;
        game->PreRender();
        return screen;
    }
    // Each bar is counted as two coloured rectangles, so any other coloured rectangle in the frame
    // would skew the count.
    static std::size_t Bars(const ScreenCapture& s) { return s.Of<CColoredRectangleRenderCommand>().size() / 2; }

    std::vector<CActor*> held;
    // Only its address is used: tests compare each textured quad's texture with &arrow.
    TPreloadedTexture arrow;
    // Sets ei.gameTimeDelta to 0 for the fixture's life, so a PreRender called outside Frame, as
    // in the script test, runs with no step.
    ScopedValue<double> step{ei.gameTimeDelta, 0.0};
};

TEST_F(Overlays, DamagedLivingVisibleActorsGetOneBarEach) {
    CActor* shown = NewActor(0, 0, 0.5f, true);
    CActor* hidden = NewActor(0, 0, 0.5f, true);
    CActor* whole = NewActor(0, 0, 0.5f, true);
    CActor* dying = NewActor(0, 0, 0.5f, true);
    CActor* player = NewActor(0, 0, 0.5f, true);
    CActor* sturdyPlayer = NewActor(0, 0, 0.5f);
    CActor* fixed = NewActor(0, 0, 0.5f);
    // The five entered actors are made destroyable through SetDestroyable, and the assert below
    // finds each in destroyableActors; the last two only have the field cleared.
    for (CActor* a : {shown, hidden, whole, dying, player}) a->SetDestroyable(true);
    sturdyPlayer->destroyable = false;
    fixed->destroyable = false;
    // whole alone keeps its default health and, unlike shown, gets no bar.
    for (CActor* a : {shown, hidden, dying, player, sturdyPlayer, fixed}) a->health = 40.0f;
    hidden->model = new CObjectNode();
    // A model with visible 0 keeps hidden off the count.
    hidden->model->visible = 0;
    // A model that is shown, without a box: the bar sits at the position.
    shown->model = new CObjectNode();
    // A lifeStatus of 1 keeps dying off the count although it is damaged and destroyable.
    dying->lifeStatus = 1;
    game->SetPlayer(0, player);
    // sturdyPlayer is neither entered nor destroyable; its bar comes from the player slot.
    game->SetPlayer(1, sturdyPlayer);
    ASSERT_EQ(game->destroyableActors.size(), 5u);

    // shown, the destroyable player once, the other player.
    EXPECT_EQ(Bars(*Frame(0, 0)), 3u);

    // The one-frame list draws its actor once and lets it go.
    game->AddNonDestroyableWithHealth(fixed);
    // The list takes its own reference: the test's 1 plus the list's makes 2.
    EXPECT_EQ(fixed->GetRefCount(), 2);
    // fixed adds a fourth bar to the three above, for this frame only.
    EXPECT_EQ(Bars(*Frame(0, 0)), 4u);
    EXPECT_TRUE(game->healthBarActors.empty());
    EXPECT_EQ(fixed->GetRefCount(), 1);
    EXPECT_EQ(Bars(*Frame(0, 0)), 3u);

    // A teardown lets go of an actor added after the last frame.
    game->AddNonDestroyableWithHealth(fixed);
    game->TearDownMission();
    EXPECT_EQ(fixed->GetRefCount(), 1);
}

TEST_F(Overlays, AnArrowFadesInLivesItsTimeAndFadesOut) {
    game->arrowTexture = &arrow;
    CActor* target = NewActor(0.5f, 0.0f, 0.5f);
    // The quad keeps the colour's low 24 bits, 0x00FF00; its top byte follows the fade.
    game->AddArrowObject(target, "", static_cast<std::int32_t>(0xFF00FF00u), 2.0f, false);
    // The arrow holds a reference of its own on the target, released when the arrow expires.
    EXPECT_EQ(target->GetRefCount(), 2);
    // Quarter-second frames: the arrow was made at time 0.
    const std::array<int, 9> alphas{-1, 255, 255, 255, 255, 255, 255, 127, -1};
    for (std::size_t k = 0; k < alphas.size(); ++k) {
        // The first frame steps by 0, each later one by the quarter second between frame times.
        const auto screen = Frame(0.25f * static_cast<float>(k), k == 0 ? 0.0f : 0.25f);
        const auto quads = screen->Of<CTexturedRectangleRotatedRenderCommand>();
        if (alphas[k] < 0) {
            EXPECT_TRUE(quads.empty()) << k;
            continue;
        }
        ASSERT_EQ(quads.size(), 1u) << k;
        EXPECT_EQ(quads[0]->color, (static_cast<std::uint32_t>(alphas[k]) << 24) | 0x00FF00u) << k;
    }
    // The expired arrow has left the list, and its reference went with it, back to the test's 1.
    EXPECT_TRUE(game->arrows.Entries().empty());
    EXPECT_EQ(target->GetRefCount(), 1);
}

TEST_F(Overlays, AnArrowPointsFromTheScreensCentreTowardItsTarget) {
    game->arrowTexture = &arrow;
    CActor* ahead = NewActor(0.5f, 0.0f, 0.5f);
    CActor* behind = NewActor(0.5f, 0.0f, -0.5f);
    // A 10-second life keeps both arrows drawn at time 1.
    game->AddArrowObject(ahead, "", -1, 10.0f, false);
    game->AddArrowObject(behind, "", -1, 10.0f, false);
    const auto screen = Frame(1.0f, 0.1f);
    const auto quads = screen->Of<CTexturedRectangleRotatedRenderCommand>();
    // The quads come in the order the arrows were added, which the indexing below relies on.
    ASSERT_EQ(quads.size(), 2u);
    // 640 pixels to the right: a radius of a tenth of the width, pointing right.
    EXPECT_NEAR(quads[0]->centerX, 768.0f, 1e-3f);
    EXPECT_NEAR(quads[0]->centerY, 360.0f, 1e-3f);
    EXPECT_NEAR(quads[0]->angle, 1.5707963f, 1e-5f);
    // 89.6 equals 0.07 times the 1280-pixel width.
    EXPECT_NEAR(quads[0]->width, 89.6f, 1e-3f);
    EXPECT_EQ(quads[0]->texture, &arrow);
    // Behind the camera it points the other way.
    EXPECT_NEAR(quads[1]->centerX, 512.0f, 1e-3f);
    EXPECT_NEAR(quads[1]->angle, 1.5707963f + 3.14159265f, 1e-5f);
}

TEST_F(Overlays, AnArrowThatHidesNearThePlayersFadesThenGoes) {
    game->arrowTexture = &arrow;
    CActor* fading = NewActor(0.925f, 0.0f, 0.5f);
    CActor* near = NewActor(0.85f, -0.2f, 0.5f);
    // Both arrows pass true as the last argument; the frame then treats them differently by where
    // their targets sit.
    game->AddArrowObject(fading, "", -1, 10.0f, true);
    game->AddArrowObject(near, "", -1, 10.0f, true);
    const auto screen = Frame(1.0f, 0.1f);
    const auto quads = screen->Of<CTexturedRectangleRotatedRenderCommand>();
    ASSERT_EQ(quads.size(), 1u);
    // fading is drawn at half alpha, 127, and stays in the list.
    EXPECT_EQ(quads[0]->color >> 24, 127u);
    ASSERT_EQ(game->arrows.Entries().size(), 1u);
    EXPECT_EQ(game->arrows.Entries()[0].object, fading);
    // near was dropped on this frame and its reference released, leaving only the test's.
    EXPECT_EQ(near->GetRefCount(), 1);
}

TEST_F(Overlays, WithoutTheArrowTextureArrowsAgeAndExpireUnseen) {
    CActor* target = NewActor(0.5f, 0.0f, 0.5f);
    // The two frames below each step 0.25, which adds up to this half-second life; after them the
    // arrow is gone.
    game->AddArrowObject(target, "", -1, 0.5f, false);
    for (float t : {0.0f, 0.25f}) {
        const auto screen = Frame(t, 0.25f);
        // Without the texture the frame queues no command of any kind.
        EXPECT_TRUE(screen->commands.empty()) << t;
    }
    EXPECT_TRUE(game->arrows.Entries().empty());
    EXPECT_EQ(target->GetRefCount(), 1);
}

TEST_F(Overlays, CaptionsArePrintedWithAnOutlineInTheArrowsColour) {
    app.textDb = std::make_unique<TextDB>();
    // The caption key passed to AddArrowObject is looked up in this text database.
    ASSERT_EQ(app.textDb->AddText("FIND_IT", u"Find it"), 0);
    game->arrowTexture = &arrow;
    CActor* target = NewActor(0.5f, 0.0f, 0.5f);
    game->AddArrowObject(target, "FIND_IT", static_cast<std::int32_t>(0xFF336699u), 10.0f, false);
    ASSERT_EQ(game->arrows.Entries().size(), 1u);
    // The caption is resolved when the arrow is added, before any frame.
    EXPECT_EQ(game->arrows.Entries()[0].caption, u"Find it");

    // No font: the arrow without its caption.
    EXPECT_TRUE(Frame(1.0f, 0.1f)->Of<CWTextRenderCommand>().empty());

    // Four fonts, so that indices 2 and 3 exist; the caption uses 2, or 3 when lowRes is set.
    for (int i = 0; i < 4; ++i) app.fonts.push_back(std::make_unique<CBitmapFont>());
    for (const bool lowRes : {false, true}) {
        app.lowRes = lowRes;
        const auto screen = Frame(1.0f, 0.1f);
        const auto texts = screen->Of<CWTextRenderCommand>();
        // Five copies of the caption: four outline copies offset by one pixel along each axis
        // around (768, 404), then the caption itself at that point.
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0]->font, app.fonts[lowRes ? 3 : 2].get());
        // Below the arrow's centre (768, 360) by half its size; the empty glyph table measures 0.
        const std::array<std::array<int, 2>, 5> at{{{768, 405}, {768, 403}, {769, 404}, {767, 404}, {768, 404}}};
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(texts[i]->x, at[i][0]) << i;
            EXPECT_EQ(texts[i]->y, at[i][1]) << i;
            EXPECT_EQ(texts[i]->text, u"Find it");
        }
        // The first outline copy is opaque black; the last copy's blue is the 0x99 of the arrow's
        // colour 0xFF336699.
        EXPECT_FLOAT_EQ(texts[0]->r, 0.0f);
        EXPECT_FLOAT_EQ(texts[0]->a, 1.0f);
        EXPECT_NEAR(texts[4]->b, 0x99 / 255.0f, 1e-6f);
    }
    // The fonts are removed again before the fixture's teardown.
    app.fonts.clear();
}

TEST_F(Overlays, TheCurrentArrowTakesATextObjectWhichIsThenEnded) {
    CStringWrap* alone = CStringWrap::Create(u"nobody reads me");
    const intptr_t slot = ossel::ObjectToSlot(alone);
    // No arrow exists yet, but the text is ended all the same.
    game->arrows.SetCurrentText(alone);
    // Ended: a script still naming it reads NULL.
    EXPECT_EQ(ossel::SlotToObject(slot), nullptr);
    // Ending also empties the wrap's text.
    EXPECT_EQ(alone->text, u"");

    game->AddArrowObject(NewActor(0, 0, 0.5f), "", -1, 10.0f, false);
    game->AddArrowObject(NewActor(0, 0, 0.5f), "", -1, 10.0f, false);
    CStringWrap* text = CStringWrap::Create(u"Over there");
    game->arrows.SetCurrentText(text);
    // Only the first arrow takes the caption; the second keeps its own.
    EXPECT_EQ(game->arrows.Entries()[0].caption, u"Over there");
    EXPECT_NE(game->arrows.Entries()[1].caption, u"Over there");
    // A text used as a caption is ended as well, emptied like the lone one above.
    EXPECT_EQ(text->text, u"");

    // A text another holder has becomes the caption all the same; its end stays with that holder, and the
    // refused end is reported.
    CStringWrap* held = CStringWrap::Create(u"the holder's");
    int holder = 0;
    // TakeOver gives the text to the test's holder under the name that the refusal message quotes.
    ASSERT_TRUE(CStringWrap::TakeOver(held, &holder, "a test holder"));
    CLogCapture log;
    game->arrows.SetCurrentText(held);
    EXPECT_NE(log.Joined().find("the text belongs to a test holder; ending it is refused"), std::string::npos)
        << log.Joined();
    EXPECT_EQ(game->arrows.Entries()[0].caption, u"the holder's");
    // The refused end leaves the text and its owner untouched.
    EXPECT_EQ(held->text, u"the holder's");
    EXPECT_EQ(held->Owner(), std::string("a test holder"));
    // The owner ends its text itself, since the refused end left it alive.
    CStringWrap::EndOwned(held);
}

TEST_F(Overlays, RemovingAllArrowsTellsTheGameScriptEvenWithoutArrows) {
    // With no arrows at all, the script's RemoveMissionArrowObject is still called once.
    game->RemoveAllArrowObjects();
    EXPECT_EQ(GameInt("arrowsRemoved"), 1);
    CActor* target = NewActor(0, 0, 0.5f);
    game->AddArrowObject(target, "", -1, 10.0f, false);
    game->AddArrowObject(target, "", -1, 10.0f, false);
    // Two arrows on the same target each take a reference: 1 plus 2 is 3.
    EXPECT_EQ(target->GetRefCount(), 3);
    game->RemoveAllArrowObjects();
    EXPECT_EQ(GameInt("arrowsRemoved"), 2);
    EXPECT_EQ(target->GetRefCount(), 1);

    CLogCapture log;
    // A null object is reported as a script error and adds no entry.
    game->AddArrowObject(nullptr, "", -1, 10.0f, false);
    EXPECT_TRUE(game->arrows.Entries().empty());
    EXPECT_NE(log.Joined().find("Error from script: No object provided for AddArrowObject()"), std::string::npos);
}

TEST_F(Overlays, RadarGroupsNumberTheirIdsAndShareTheirColour) {
    CActor* a = NewActor(0, 0, 0);
    CActor* b = NewActor(0, 0, 0);
    // Add opens a group with its first member and colour and returns its id, which is above 0.
    const std::int32_t first = game->radarGroups.Add(a, 0x11);
    EXPECT_GT(first, 0);
    // A null member gets 0 and opens nothing; the next id is still first + 1.
    EXPECT_EQ(game->radarGroups.Add(nullptr, 0x22), 0);
    EXPECT_EQ(game->radarGroups.Add(b, 0x33), first + 1) << "null used up no id";
    // The opening member takes the group's colour.
    EXPECT_EQ(a->radarColor, 0x11);

    // A member takes the group's colour, not its own.
    CActor* c = NewActor(0, 0, 0);
    c->radarColor = 0x77;
    game->radarGroups.AddToGroup(c, first);
    EXPECT_EQ(c->radarColor, 0x11);

    // Bad ids are reported and change nothing.
    CLogCapture log;
    // Id 0 is invalid like -1; ids above the last one issued are not found. Each call logs and
    // returns without touching c.
    game->radarGroups.AddToGroup(c, 0);
    game->radarGroups.AddToGroup(c, first + 100);
    game->radarGroups.RemoveGroup(-1);
    game->radarGroups.RemoveGroup(first + 100);
    const std::string reports = log.Joined();
    for (const char* message :
         {"invalid group index in AddRadarObjectToGroup", "group index in AddRadarObjectToGroup has not been found",
          "invalid group index in RemoveRadarObjectGroup", "group index in RemoveRadarObjectGroup has not been found"})
        EXPECT_NE(reports.find(message), std::string::npos) << message;
    // c still has the test's reference and the one from joining the group, and none from the
    // failed calls.
    EXPECT_EQ(c->GetRefCount(), 2);

    // In both groups: removed from both, released twice; the group left empty goes.
    game->radarGroups.AddToGroup(b, first);
    // b is now in its own group and in first: 1 plus 2 references.
    EXPECT_EQ(b->GetRefCount(), 3);
    game->radarGroups.Remove(b);
    EXPECT_EQ(b->GetRefCount(), 1);
    // Leaving the radar resets the colour to 0.
    EXPECT_EQ(b->radarColor, 0);
    EXPECT_EQ(game->radarGroups.Groups().count(first + 1), 0u);
    // first still holds a and c.
    ASSERT_EQ(game->radarGroups.Groups().at(first).size(), 2u);

    // RemoveGroup releases every member, a included, and resets each colour; no group is left.
    game->radarGroups.RemoveGroup(first);
    EXPECT_TRUE(game->radarGroups.Groups().empty());
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(c->radarColor, 0);
}

TEST_F(Overlays, TheRadarDropsDeadMembersAndEmptyGroups) {
    CActor* a = NewActor(0, 0, 0);
    CActor* b = NewActor(100, 50, 0);
    CActor* lone = NewActor(5, 5, 0);
    // b's colour is changed after it joins, so the members no longer share one colour.
    const std::int32_t group = game->radarGroups.Add(a, static_cast<std::int32_t>(0xFF102030u));
    game->radarGroups.AddToGroup(b, group);
    b->radarColor = static_cast<std::int32_t>(0xFF405060u);
    const std::int32_t other = game->radarGroups.Add(lone, 1);

    std::vector<TRadarGroupView> views;
    // Collect stamps each member it visits with 7 and gives one view per group, in ascending id
    // order: the positions of its living members in order, and the colour of the last living one.
    ASSERT_TRUE(GuiGameView()->CollectRadarGroups(7, views));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].positions, (std::vector<D3DXVECTOR2>{{0, 0}, {100, 50}}));
    EXPECT_EQ(views[0].color, 0xFF405060u) << "the last living member's colour";
    EXPECT_EQ(a->radarStamp, 7);

    // lifeStatus 2 and 1 both count as dead for the radar.
    a->lifeStatus = 2;
    lone->lifeStatus = 1;
    // Dead members are dropped and released as they are collected; lone's group, left empty, is
    // removed and yields no view.
    ASSERT_TRUE(GuiGameView()->CollectRadarGroups(8, views));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].positions, (std::vector<D3DXVECTOR2>{{100, 50}}));
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(lone->GetRefCount(), 1);
    // lone is stamped with 8 on the same pass that drops it.
    EXPECT_EQ(lone->radarStamp, 8);
    EXPECT_EQ(game->radarGroups.Groups().count(other), 0u);

    // A teardown (every mission load runs one) empties the groups and the arrows.
    game->AddArrowObject(b, "", -1, 10.0f, false);
    // b is in the group and on the arrow; the teardown releases both, back to 1.
    EXPECT_EQ(b->GetRefCount(), 3);
    game->TearDownMission();
    EXPECT_TRUE(game->radarGroups.Groups().empty());
    EXPECT_TRUE(game->arrows.Entries().empty());
    EXPECT_EQ(b->GetRefCount(), 1);
    // With no group left, Collect returns false and leaves the view list empty.
    EXPECT_FALSE(GuiGameView()->CollectRadarGroups(9, views));
    EXPECT_TRUE(views.empty());
}

// Seeded changes against a model of the groups that filters them entry by entry: Collect and Remove,
// which filter each group in one pass, leave the same members in the same order, drop the same dead ones
// and give back the same references.
TEST_F(Overlays, RadarGroupsFilterAsAnEntryByEntryModelWould) {
    std::vector<CActor*> actors;
    for (int i = 0; i < 12; ++i) actors.push_back(NewActor(static_cast<float>(i), static_cast<float>(-i), 0));
    // model maps each live group id to its expected members in order; references counts the group
    // entries per actor.
    std::map<std::int32_t, std::vector<CActor*>> model;
    std::map<CActor*, std::int32_t> references;
    std::mt19937 random(75);
    std::vector<TRadarGroupView> views;
    const auto pick = [&] { return actors[random() % actors.size()]; };
    for (int step = 0; step < 3000; ++step) {
        // 0 opens a group, 1 to 3 add to a random existing group, 4 removes an actor everywhere, 5
        // kills and 6 revives an actor, and 7 collects.
        switch (random() % 8) {
            case 0: {
                CActor* a = pick();
                // Each new id becomes a fresh map key; an id handed out twice would overwrite a
                // live group in the model.
                model[game->radarGroups.Add(a, 5)] = {a};
                ++references[a];
                break;
            }
            case 1:
            case 2:
            case 3:
                if (!model.empty()) {
                    const std::int32_t id = std::next(model.begin(), random() % model.size())->first;
                    CActor* a = pick();
                    // An actor may join the same group more than once; each entry is a separate
                    // member and reference.
                    game->radarGroups.AddToGroup(a, id);
                    model[id].push_back(a);
                    ++references[a];
                }
                break;
            case 4: {
                CActor* a = pick();
                game->radarGroups.Remove(a);
                // The model drops every entry of a in every group, then any group left empty.
                for (auto it = model.begin(); it != model.end();) {
                    auto& members = it->second;
                    for (auto m = members.begin(); m != members.end();)
                        if (*m == a) {
                            m = members.erase(m);
                            --references[a];
                        } else {
                            ++m;
                        }
                    it = members.empty() ? model.erase(it) : std::next(it);
                }
                break;
            }
            case 5:
                // A death takes effect only at the next Collect; case 6 can revive the actor
                // before that, and then it stays.
                pick()->lifeStatus = 1;
                break;
            case 6:
                pick()->lifeStatus = 0;
                break;
            default: {
                // The step number is the stamp; std::map iterates ids in ascending order, so the
                // views must follow that order, one per group left non-empty.
                const bool any = game->radarGroups.Collect(step, views);
                EXPECT_EQ(any, !model.empty());
                std::size_t used = 0;
                for (auto it = model.begin(); it != model.end();) {
                    auto& members = it->second;
                    std::vector<D3DXVECTOR2> positions;
                    for (auto m = members.begin(); m != members.end();)
                        if ((*m)->lifeStatus != 0) {
                            --references[*m];
                            m = members.erase(m);
                        } else {
                            positions.emplace_back((*m)->position.x, (*m)->position.y);
                            ++m;
                        }
                    if (members.empty()) {
                        it = model.erase(it);
                        continue;
                    }
                    ASSERT_LT(used, views.size());
                    EXPECT_EQ(views[used].positions, positions);
                    ++used;
                    ++it;
                }
                EXPECT_EQ(views.size(), used);
            }
        }
        // After every step the real groups must match the model in ids, members and order.
        ASSERT_EQ(game->radarGroups.Groups().size(), model.size()) << step;
        for (const auto& [id, members] : model) {
            const auto& real = game->radarGroups.Groups().at(id);
            ASSERT_EQ(std::vector<CLocatedNamedObject*>(members.begin(), members.end()), real) << step;
        }
    }
    // Every reference still counted in the model is held on the actor, on top of the test's.
    for (CActor* a : actors) EXPECT_EQ(a->GetRefCount(), 1 + references[a]);
    game->radarGroups.RemoveAll();
    for (CActor* a : actors) EXPECT_EQ(a->GetRefCount(), 1);
}

// A group is a script list: it takes as many entries as one may; one more is reported, as the call's other
// failures are, and ignored: the group keeps what it had, the object gains no reference, the run goes on.
TEST_F(Overlays, AFullRadarGroupReportsAndIgnoresOneMore) {
    CActor* a = NewActor(0, 0, 0);
    const std::int32_t group = game->radarGroups.Add(a, 1);
    // The cap is the script list limit, kMaxListElements.
    const auto limit = static_cast<std::size_t>(ossel::kMaxListElements);
    // The same actor fills the group: the opening entry plus limit - 1 more.
    for (std::size_t i = 1; i < limit; ++i) game->radarGroups.AddToGroup(a, group);
    ASSERT_EQ(game->radarGroups.Groups().at(group).size(), limit);
    CActor* late = NewActor(0, 0, 0);
    late->radarColor = 0x55;
    {
        CLogCapture log;
        game->radarGroups.AddToGroup(late, group);
        // The logged count is the group's full size.
        EXPECT_NE(log.Joined().find("the group in AddRadarObjectToGroup holds 16777216 objects, the most a group "
                                    "may hold"),
                  std::string::npos)
            << log.Joined();
    }
    EXPECT_EQ(game->radarGroups.Groups().at(group).size(), limit);
    EXPECT_EQ(late->GetRefCount(), 1);
    // The refused actor keeps its own colour rather than taking the group's.
    EXPECT_EQ(late->radarColor, 0x55);
    // a holds one reference per entry: the test's 1 plus limit.
    EXPECT_EQ(a->GetRefCount(), 1 + static_cast<std::int32_t>(limit));
    // A single Remove drops all limit entries and each of their references.
    game->radarGroups.Remove(a);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(Overlays, ScriptsReachTheOverlaysThroughTheGame) {
    CActor* target = NewActor(0, 0, 0.5f);
    // The script's game and target globals must name real objects before Mark runs; they are
    // cleared again at the end.
    gameScript->SetGlobalObject("game", game.get());
    gameScript->SetGlobalObject("target", target);
    ASSERT_TRUE(ossel::CallScriptFunction(gameScript, "Mark", ossel::NoArgs, true));
    EXPECT_GT(GameInt("group"), 0);
    // Mark adds target to the group twice: once by AddRadarObject, once by AddRadarObjectToGroup.
    EXPECT_EQ(game->radarGroups.Groups().at(GameInt("group")).size(), 2u);
    EXPECT_EQ(game->arrows.Entries().size(), 1u);
    EXPECT_EQ(game->healthBarActors, std::vector<CActor*>{target});
    // After the LockStainHeight and UnlockStainHeight pair, stainLayers holds a single 0.
    EXPECT_EQ(game->stainLayers, std::vector<std::int32_t>{0});
    CLogCapture log;
    ASSERT_TRUE(ossel::CallScriptFunction(gameScript, "Unmark", ossel::NoArgs, true));
    EXPECT_TRUE(game->radarGroups.Groups().empty());
    EXPECT_TRUE(game->arrows.Entries().empty());
    EXPECT_EQ(GameInt("arrowsRemoved"), 1);
    // seen staying empty shows that GetPlayer(-1), AddShip(0, 1) and ForgetScript each failed.
    EXPECT_EQ(GameString("seen"), "");
    // The frame drains the one-frame health-bar list, dropping the last reference beyond the
    // test's.
    game->PreRender();
    EXPECT_EQ(target->GetRefCount(), 1);
    gameScript->SetGlobalObject("target", nullptr);
    gameScript->SetGlobalObject("game", nullptr);
}

// The cues of the radar and the arrows, through the program's sound engine.
class OverlaySounds : public Overlays {
protected:
    // Each test starts with a settings file and a bank named ui holding two cues in category
    // UISounds; the started-cue list is cleared last, so only the test's own cues show.
    void SetUp() override {
        Overlays::SetUp();
        xact_standin::Reset();
        banks.Write("xactp1.xgs", "xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\ncategory UISounds\n");
        banks.Write("ui.xsb", "xsb 1\ncue NewRadarItem UISounds 0.5\ncue ArrowShown UISounds 0.5\n");
        std::string dir = banks.Str();
        // The engine is given the directory with backslash separators.
        std::replace(dir.begin(), dir.end(), '/', '\\');
        ASSERT_EQ(engine.Init(dir, "xactp1", nullptr, 0), 0);
        ASSERT_GE(engine.LoadSoundBank(dir, "ui", nullptr, 0), 0);
        engine.ClearStartedCueNames();
    }
    void TearDown() override {
        // The engine is destroyed before the base teardown.
        engine.Destroy();
        xact_standin::Reset();
        Overlays::TearDown();
    }
    // Returns the cues started since the last call and clears them, so each check sees only what
    // happened since.
    std::vector<std::string> Started() {
        std::vector<std::string> names = engine.StartedCueNames();
        engine.ClearStartedCueNames();
        return names;
    }
    ZelmSoundEngine& engine = TheSoundEngine();
    skerrow::test::TempDir banks;
    // The frame number is 500 for the fixture; tests raise it to begin a new frame.
    ScopedValue<std::uint32_t> frame{ei.frameNumber, 500};
};

TEST_F(OverlaySounds, ANewRadarItemSoundsOncePerFrameAndNotWhenItsGroupOpened) {
    CActor* a = NewActor(0, 0, 0);
    const std::int32_t group = game->radarGroups.Add(a, 1);
    // Joining in the frame the group opened plays nothing.
    game->radarGroups.AddToGroup(NewActor(0, 0, 0), group);
    EXPECT_TRUE(Started().empty());
    ei.frameNumber = 501;
    game->radarGroups.AddToGroup(NewActor(0, 0, 0), group);
    game->radarGroups.AddToGroup(NewActor(0, 0, 0), group);
    // Two joins in frame 501 start the cue once, under its name with the "UI:" prefix.
    EXPECT_EQ(Started(), std::vector<std::string>{"UI:NewRadarItem"});
    game->radarGroups.AddToGroup(NewActor(0, 0, 0), group);
    // A third join in the same frame is silent.
    EXPECT_TRUE(Started().empty());
    // Gives back each member's group reference before teardown.
    game->radarGroups.RemoveAll();
}

TEST_F(OverlaySounds, AnArrowSoundsUnlessACutsceneIsSkippedOrSoundIsOff) {
    CActor* target = NewActor(0, 0, 0);
    game->AddArrowObject(target, "", -1, 1.0f, false);
    // Adding an arrow starts ArrowShown.
    EXPECT_EQ(Started(), std::vector<std::string>{"UI:ArrowShown"});
    game->skippingCutscene = true;
    game->AddArrowObject(target, "", -1, 1.0f, false);
    // While a cutscene is being skipped, no cue starts.
    EXPECT_TRUE(Started().empty());
    game->skippingCutscene = false;
    engine.soundDisabled = true;
    game->AddArrowObject(target, "", -1, 1.0f, false);
    engine.soundDisabled = false;
    EXPECT_TRUE(Started().empty());
    // Each call still added its arrow, three in all.
    EXPECT_EQ(game->arrows.Entries().size(), 3u);
}

}  // namespace
