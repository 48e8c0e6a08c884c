// The panel step in-process: which press it takes, and the action and the
// panel's view it returns.
#include <string>

#include <gtest/gtest.h>

#include "Code/app/panel.h"

namespace {

// One press and the action it must lead to; the name becomes the suffix of the generated test.
struct Hit {
    const char* name;
    int x, y;
    PanelAction action;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the struct's raw bytes.
void PrintTo(const Hit& h, std::ostream* os) { *os << h.name; }

class PanelHit : public testing::TestWithParam<Hit> {};

// Beside a 640-pixel camera view the boxes are 640 < x < 760, 0 < y < 110
// and 110 < y < 160, strict on every side.
TEST_P(PanelHit, TakesOnlyPressesInsideABox)
{
    const Hit& h = GetParam();
    // The press is the only one queued, so the queue must end empty even for a miss: a press
    // outside both boxes is used up, not left for the next step.
    PressQueue presses{{h.x, h.y}};
    EXPECT_EQ(panel_step(640, 0, presses).action, h.action);
    EXPECT_TRUE(presses.empty());
}

// Cases pair the outermost pixels inside a box with the edge beside them: x = 641 and 759 hit, 640
// and 760 miss. The boxes share the edge y = 110, which belongs to neither, so 109 toggles, 110
// does nothing and 111 resets.
INSTANTIATE_TEST_SUITE_P(Boxes, PanelHit,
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
    const sf::Vector2i tracking = button_box(PanelButton::tracking, 640).middle();
    const sf::Vector2i reset = button_box(PanelButton::reset, 640).middle();
    // The first step drops (10, 10), takes the reset and stops there, leaving the tracking press
    // for the second; the third finds an empty queue and returns none.
    PressQueue presses{{10, 10}, reset, tracking};
    const PanelStep first = panel_step(640, 1, presses);
    EXPECT_EQ(first.action, PanelAction::reset);
    EXPECT_EQ(presses, PressQueue{tracking});
    const PanelStep second = panel_step(640, 1, presses);
    EXPECT_EQ(second.action, PanelAction::toggle);
    const PanelStep third = panel_step(640, 1, presses);
    EXPECT_EQ(third.action, PanelAction::none);
    // Green even after the reset and the toggle, because the tint follows the tracking argument,
    // which is 1 in each call; the step only returns the action.
    for (const PanelStep& step : {first, second, third})
        EXPECT_EQ(step.view.tracking_tint, sf::Color::Green);
}

// The tint shows tracking as it stood when the step began, whatever the
// press asks for.
TEST(PanelStep, TintsByTheStateBeforeThePress)
{
    for (const int tracking : {0, 1}) {
        PressQueue presses{button_box(PanelButton::tracking, 640).middle()};
        const PanelStep step = panel_step(640, tracking, presses);
        EXPECT_EQ(step.action, PanelAction::toggle);
        EXPECT_EQ(step.view.tracking_tint, tracking ? sf::Color::Green : sf::Color::Red);
    }
}

TEST(PanelStep, WiderCameraViewMovesThePanelAndItsBoxes)
{
    // With a view 800 wide the tracking box spans 800 < x < 920, so x = 700 now lies on the camera
    // picture and x = 850 is the press that toggles.
    PressQueue presses{{700, 55}, {850, 55}};
    const PanelStep step = panel_step(800, 0, presses);
    EXPECT_EQ(step.action, PanelAction::toggle);
    EXPECT_EQ(step.view.width, 800);
}

}  // namespace
