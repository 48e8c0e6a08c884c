// The panel step in-process: which press it takes, the action it returns
// and the panel it draws, on a window that only records.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tracker/loop_fakes.h"
#include "Code/app/panel.h"

namespace {

struct Hit {
    const char* name;
    int x, y;
    PanelAction action;
};
void PrintTo(const Hit& h, std::ostream* os) { *os << h.name; }

class PanelHit : public testing::TestWithParam<Hit> {};

// Beside a 640-pixel camera view the boxes are 640 < x < 760, 0 < y < 110
// and 110 < y < 160, strict on every side.
TEST_P(PanelHit, TakesOnlyPressesInsideABox)
{
    const Hit& h = GetParam();
    Log log;
    RecordingWindow window(log);
    PressQueue presses{{h.x, h.y}};
    EXPECT_EQ(panel_step(640, 0, presses, window), h.action);
    EXPECT_TRUE(presses.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PanelHit,
    testing::Values(Hit{"TrackingMiddle", 700, 55, PanelAction::toggle},
                    Hit{"TrackingTopLeft", 641, 1, PanelAction::toggle},
                    Hit{"TrackingBottomRight", 759, 109, PanelAction::toggle},
                    Hit{"ResetTopLeft", 641, 111, PanelAction::reset},
                    Hit{"ResetBottomRight", 759, 159, PanelAction::reset},
                    Hit{"LeftEdge", 640, 55, PanelAction::none},
                    Hit{"RightEdge", 760, 55, PanelAction::none},
                    Hit{"TopEdge", 700, 0, PanelAction::none},
                    Hit{"RowBetween", 700, 110, PanelAction::none},
                    Hit{"BottomEdge", 700, 160, PanelAction::none},
                    Hit{"CameraView", 600, 50, PanelAction::none},
                    Hit{"PanelBelowTheButtons", 700, 300, PanelAction::none}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelStep, TakesTheOldestPressInABoxAndKeepsTheRest)
{
    Log log;
    RecordingWindow window(log);
    const sf::Vector2i tracking = button_box(PanelButton::tracking, 640).middle();
    const sf::Vector2i reset = button_box(PanelButton::reset, 640).middle();
    PressQueue presses{{10, 10}, reset, tracking};
    EXPECT_EQ(panel_step(640, 1, presses, window), PanelAction::reset);
    EXPECT_EQ(presses, PressQueue{tracking});
    EXPECT_EQ(panel_step(640, 1, presses, window), PanelAction::toggle);
    EXPECT_EQ(panel_step(640, 1, presses, window), PanelAction::none);
    EXPECT_EQ(log, (Log{"panel green", "panel green", "panel green"}));
}

// The tint shows tracking as it stood when the step began, whatever the
// press asks for.
TEST(PanelStep, TintsByTheStateBeforeThePress)
{
    for (const int tracking : {0, 1}) {
        Log log;
        RecordingWindow window(log);
        PressQueue presses{button_box(PanelButton::tracking, 640).middle()};
        EXPECT_EQ(panel_step(640, tracking, presses, window), PanelAction::toggle);
        ASSERT_EQ(window.panels.size(), 1u);
        EXPECT_EQ(window.panels[0].tracking_tint, tracking ? sf::Color::Green : sf::Color::Red);
    }
}

TEST(PanelStep, WiderCameraViewMovesThePanelAndItsBoxes)
{
    Log log;
    RecordingWindow window(log);
    PressQueue presses{{700, 55}, {850, 55}};
    EXPECT_EQ(panel_step(800, 0, presses, window), PanelAction::toggle);
    ASSERT_EQ(window.panels.size(), 1u);
    EXPECT_EQ(window.panels[0].width, 800);
}

}  // namespace
