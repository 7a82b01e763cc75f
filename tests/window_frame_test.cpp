// The client area that a frame leaves of a window's stored outer size.

#include "runtime/window_frame.h"

#include <gtest/gtest.h>

#include <climits>

#include "windows/windows.h"

namespace viewer {
namespace {

TEST(WindowFrame, MinimumClientAreaHoldsEveryControl) {
    EXPECT_EQ(minimum_client_size(kStartWindow), (ClientSize{744, 504}));
    EXPECT_EQ(minimum_client_size(kLessonWindow), (ClientSize{136, 552}));
    EXPECT_EQ(minimum_client_size(kAboutWindow), (ClientSize{392, 297}));
}

struct FrameCase {
    const char* what;
    const WindowDescription* window;
    FrameExtents frame;
    ClientSize client;
};

// A frame taken on the wrong side, not taken at all, or allowed to squeeze a control out.
TEST(WindowFrame, ClientAreaIsTheOuterSizeLessTheFrameButNeverBelowTheMinimum) {
    const FrameCase cases[] = {
        {"openbox's frame", &kStartWindow, {1, 1, 20, 1}, {853, 542}},
        {"openbox's frame", &kLessonWindow, {1, 1, 20, 1}, {859, 591}},
        {"openbox's frame", &kAboutWindow, {1, 1, 20, 1}, {460, 348}},
        {"the fallback allowance", &kAboutWindow, kFallbackFrame, {454, 339}},
        {"no frame at all", &kLessonWindow, {0, 0, 0, 0}, {861, 612}},
        {"a frame thicker than the room left", &kStartWindow, {60, 60, 80, 80}, {744, 504}},
        {"a tall title bar only", &kAboutWindow, {0, 0, 100, 0}, {462, 297}},
        {"bogus thicknesses", &kStartWindow, {-5, INT_MAX, 20, INT_MIN}, {744, 543}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ClientSize client = client_size(*c.window, c.frame);
        EXPECT_EQ(client.width, c.client.width);
        EXPECT_EQ(client.height, c.client.height);
    }
}

}  // namespace
}  // namespace viewer
