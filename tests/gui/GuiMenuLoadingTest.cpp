// The loading screens' own ticks: the in-game one keeps the pads and game inputs polled while the main
// loop waits for the mission; both close once loading has finished.

#include "gui/GuiMenuLoading.h"

#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "gui/GuiHost.h"

namespace {

using guitest::HostDouble;

TEST(GuiMenuLoading, TheInGameScreenPollsInputEachTickAndClosesOnceLoaded) {
    HostDouble host;
    SetGuiHost(&host);
    CGuiMenuLoading screen;
    screen.Tick();
    EXPECT_EQ(host.controllerPolls, 1);
    EXPECT_EQ(host.gameInputUpdates, 1);
    EXPECT_FALSE(screen.closed);
    screen.loadingFinished = true;
    screen.Tick();
    EXPECT_TRUE(screen.closed);
    EXPECT_EQ(host.controllerPolls, 2);

    // The start-up screen runs before the game inputs exist: it polls nothing.
    CGuiMenuLoadingPregame pregame;
    pregame.loadingFinished = true;
    pregame.Tick();
    EXPECT_TRUE(pregame.closed);
    EXPECT_EQ(host.controllerPolls, 2);
    SetGuiHost(nullptr);
}

}  // namespace
