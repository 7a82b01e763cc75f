// The requests that the entry routine and each handler make, checked against
// a recording run time: which, with what, in which order.

#include <gtest/gtest.h>

#include "app/entry_routine.h"
#include "recording_runtime.h"
#include "resources/media.h"
#include "tests/fixtures.h"
#include "windows/windows.h"

namespace viewer {
namespace {

// One expected request. A field left at its default demands that the request carry nothing there:
// no window, an empty control, a zero value and argument, no flag, and null bytes.
struct Expected {
    std::string what{};
    const WindowDescription* window = nullptr;
    std::string control{};
    std::optional<MediaRole> media{};
    std::int64_t value = 0;
    std::int64_t argument = 0;
    std::optional<bool> flag{};
};

// ASSERT_EQ on the counts ends the check before any indexing when the lengths differ. Every
// request must also have a null parent.
void expect_requests(const std::vector<Request>& made, const std::vector<Expected>& expected) {
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i) + ": " + expected[i].what);
        EXPECT_EQ(made[i].what, expected[i].what);
        EXPECT_EQ(made[i].window, expected[i].window);
        EXPECT_EQ(made[i].parent, nullptr);
        EXPECT_EQ(made[i].control, expected[i].control);
        EXPECT_EQ(made[i].value, expected[i].value);
        EXPECT_EQ(made[i].argument, expected[i].argument);
        EXPECT_EQ(made[i].flag, expected[i].flag);
        // With a media role, the request's pointer and size must equal those of the linked item
        // itself. Without one, only a null pointer is required; the size is not compared.
        if (expected[i].media) {
            // In place: the very bytes of the item, not a copy.
            const auto item = media_item(*expected[i].media);
            EXPECT_EQ(made[i].bytes, item.data());
            EXPECT_EQ(made[i].size, item.size());
        } else {
            EXPECT_EQ(made[i].bytes, nullptr);
        }
    }
}

// The entry routine makes exactly three requests: it loads the start window, runs the loop with
// value 0, then ends the program.
TEST(EntryRoutine, LoadsStartWindowRunsLoopWithZeroThenEnds) {
    RecordingRuntime runtime;
    entry_routine(runtime);
    expect_requests(runtime.requests, {
                                          {.what = "load_startup_window", .window = &kStartWindow},
                                          {.what = "run_message_loop", .value = 0},
                                          {.what = "end_program"},
                                      });
}

// The name becomes the parameterised test's suffix, and the requests are the whole ordered list
// the handler must make.
struct HandlerCase {
    const char* name;
    Handler handler;
    std::vector<Expected> requests;
};

// Catches a request made out of order, with the wrong window, control or
// item, a copied item, a second argument given to play a sound, or a
// request skipped after an earlier one failed.
const HandlerCase kHandlerCases[] = {
    {"start window created", on_start_window_created,
     {{.what = "auxiliary_command", .value = 5, .argument = 118},
      {.what = "set_window_picture", .window = &kStartWindow, .media = MediaRole::start_screen_picture},
      {.what = "play_sound", .media = MediaRole::intro_sound, .flag = std::nullopt}}},
    {"lesson button clicked", on_lesson_button_clicked,
     {{.what = "load_window", .window = &kLessonWindow, .flag = true}}},
    {"about button clicked", on_about_button_clicked,
     {{.what = "load_window", .window = &kAboutWindow, .flag = true}}},
    {"lesson window created", on_lesson_window_created,
     {{.what = "set_window_picture", .window = &kLessonWindow, .media = MediaRole::lesson_page_picture}}},
    {"about window created", on_about_window_created,
     {{.what = "set_window_picture", .window = &kAboutWindow, .media = MediaRole::about_backdrop_picture},
      {.what = "set_picture_button_picture", .window = &kAboutWindow, .control = std::string(about_controls::kBanner),
       .media = MediaRole::about_banner_picture},
      {.what = "set_picture_button_picture", .window = &kAboutWindow, .control = std::string(about_controls::kBadge),
       .media = MediaRole::about_badge_picture}}},
};

// Each test builds a fresh RecordingRuntime, so requests never carry over between cases.
class HandlerRequests : public testing::TestWithParam<HandlerCase> {};

TEST_P(HandlerRequests, MakesItsRequestsInOrder) {
    RecordingRuntime runtime;
    GetParam().handler(runtime);
    expect_requests(runtime.requests, GetParam().requests);
}

// The failing runtime expects the same list as the succeeding one. A handler that stops after a
// refused request therefore fails here.
TEST_P(HandlerRequests, GoesOnWhenEveryRequestFails) {
    RecordingRuntime runtime;
    runtime.fail = true;
    GetParam().handler(runtime);
    expect_requests(runtime.requests, GetParam().requests);
}

// Spaces become underscores because gtest parameter names may hold only letters, digits and
// underscores, so "lesson button clicked" becomes lesson_button_clicked.
INSTANTIATE_TEST_SUITE_P(Handlers, HandlerRequests, testing::ValuesIn(kHandlerCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// Each window's created handler must be the matching function. Every control of the start window
// must have a click handler, and no control of the lesson or About windows may have one. The two
// start buttons must then be bound to their own handlers.
TEST(Handlers, AreBoundWhereTheWindowsSayAndNowhereElse) {
    EXPECT_EQ(kStartWindow.created, &on_start_window_created);
    EXPECT_EQ(kLessonWindow.created, &on_lesson_window_created);
    EXPECT_EQ(kAboutWindow.created, &on_about_window_created);
    for (const WindowDescription* window : {&kStartWindow, &kLessonWindow, &kAboutWindow}) {
        for (const ControlDescription& control : window->controls) {
            const bool start_button = window == &kStartWindow;
            EXPECT_EQ(control.clicked != nullptr, start_button);
        }
    }
    EXPECT_EQ(control_of(kStartWindow, start_controls::kLessonButton).clicked, &on_lesson_button_clicked);
    EXPECT_EQ(control_of(kStartWindow, start_controls::kAboutButton).clicked, &on_about_button_clicked);
}

}  // namespace
}  // namespace viewer
