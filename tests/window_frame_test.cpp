// The client area that a frame leaves of a window's stored outer size, and
// which frame the window is fitted to.

#include "runtime/window_frame.h"

#include <gtest/gtest.h>

#include <climits>

#include "runtime/x11/window_manager.h"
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

struct GeometryCase {
    const char* what;
    ScreenBox frame;
    int frame_border;
    ScreenBox client;
    FrameExtents extents;
};

// The frame's border left out, or the sides mixed up, when a window manager
// shows its frame only in the geometry of its frame window.
TEST(WindowFrame, ExtentsFromTheFrameWindowsGeometry) {
    const GeometryCase cases[] = {
        {"twm: a 2-pixel border round the frame window", {50, 50, 851, 559}, 2, {52, 79, 851, 532}, {2, 2, 29, 2}},
        {"a frame without a border", {50, 50, 855, 563}, 0, {51, 70, 853, 542}, {1, 1, 20, 1}},
        {"uneven sides", {10, 20, 100, 100}, 1, {13, 45, 90, 70}, {3, 9, 25, 7}},
        {"not reparented: the window is its own frame", {50, 50, 855, 563}, 0, {50, 50, 855, 563}, {0, 0, 0, 0}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extents_around(c.frame, c.frame_border, c.client), c.extents);
    }
}

struct ChoiceCase {
    const char* what;
    ReportedFrames reported;
    bool managed;
    FrameExtents chosen;
};

// A window fitted to the fixed allowance although the manager had already
// answered, or although nobody draws a frame at all.
TEST(WindowFrame, BestFrameKnownBeforeMapping) {
    constexpr FrameExtents kReported{1, 1, 20, 1};
    constexpr FrameExtents kSameStyle{2, 2, 29, 2};
    constexpr FrameExtents kOtherStyle{3, 3, 30, 3};
    const ChoiceCase cases[] = {
        {"reported for this window", {kReported, kSameStyle, kOtherStyle}, true, kReported},
        {"reported for an earlier window of the style", {std::nullopt, kSameStyle, kOtherStyle}, true, kSameStyle},
        {"reported for an earlier window of another style", {std::nullopt, std::nullopt, kOtherStyle}, true,
         kOtherStyle},
        {"no window manager", {}, false, FrameExtents{}},
        {"a manager that has said nothing yet", {}, true, kFallbackFrame},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(best_frame(c.reported, c.managed), c.chosen);
    }
}

}  // namespace
}  // namespace viewer
