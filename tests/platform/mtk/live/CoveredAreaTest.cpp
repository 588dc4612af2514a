// The rule of "covered" from windows' rectangles: their union must hold every pixel of the area.
#include <gtest/gtest.h>

#include "platform/mtk/live/CoveredArea.h"

namespace {

using mtk::live::Box;

// Boxes read x, y, width, height, so the monitor spans x 800–1599 and y 0–599.
TEST(CoveredArea, TheWindowsTogetherMustHoldEveryPixelOfTheArea) {
    const Box monitor{800, 0, 800, 600};
    // In the three-overlap case, the region x 1300–1599, y 250–299 is covered by no box: the first
    // ends at x 1299, the second at y 249 and the third starts at y 300.
    struct Case {
        const char* what;
        std::vector<Box> windows;
        bool covers;
    } cases[] = {
        {"no window", {}, false},
        {"one window the monitor's size", {{800, 0, 800, 600}}, true},
        {"one larger, reaching the other monitor", {{0, -30, 1700, 700}}, true},
        {"one a pixel short", {{800, 0, 800, 599}}, false},
        {"one on the other monitor", {{0, 0, 800, 600}}, false},
        {"two side by side", {{800, 0, 400, 600}, {1200, 0, 400, 600}}, true},
        {"two side by side with a gap", {{800, 0, 399, 600}, {1200, 0, 400, 600}}, false},
        {"a panel and a window below it", {{800, 0, 800, 30}, {800, 30, 800, 570}}, true},
        {"three that overlap, leaving a strip", {{800, 0, 500, 400}, {1100, 0, 500, 250}, {800, 300, 800, 300}}, false},
        {"four overlapping quarters", {{800, 0, 450, 350}, {1150, 0, 450, 350}, {800, 250, 450, 350}, {1150, 250, 450, 350}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mtk::live::boxesCover(monitor, c.windows), c.covers);
    }
    // A zero-size area is false even with a window over it.
    EXPECT_FALSE(mtk::live::boxesCover({0, 0, 0, 0}, {{0, 0, 10, 10}})) << "an empty area is never covered";
}

}  // namespace
