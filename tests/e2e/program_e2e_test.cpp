// The program as a user meets it: the real binary on a desktop with a window
// manager and a sound server, driven only through the pointer and the window
// manager, and checked on the screen and on the sound server's sink.

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "resources/media.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/sound_match.h"

namespace viewer::e2e {
namespace {

std::string& program_path() {
    static std::string path;
    return path;
}

std::string& session_script() {
    static std::string path;
    return path;
}

// Controls of the start window, in its client area.
constexpr QRect kAboutButton(696, 5, 48, 24);
constexpr QRect kLessonButton(441, 472, 152, 32);

// A stretched picture that is off by rounding or by a different smoothing
// filter stays well under this mean difference per colour channel; a picture
// that is shifted, cropped, tiled or centred instead of stretched does not.
constexpr double kSamePicture = 10.0;
// A control drawn over the picture changes its area by far more than this.
constexpr double kControlDrawn = 12.0;

std::vector<QRect> lesson_buttons() {
    std::vector<QRect> buttons;
    for (int top : {83, 123, 163, 211, 259, 307, 355, 401, 449}) buttons.emplace_back(39, top, 56, 32);
    return buttons;
}

QImage expected_picture(MediaRole role, QSize size) {
    const std::span<const std::uint8_t> bytes = media_item(role);
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()))
        .convertToFormat(QImage::Format_RGB32)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double mean_difference(const QImage& a, const QImage& b, QRect area) {
    area &= a.rect() & b.rect();
    if (area.isEmpty()) return 255.0;
    long long sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* row_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += std::abs(qRed(row_a[x]) - qRed(row_b[x])) + std::abs(qGreen(row_a[x]) - qGreen(row_b[x])) +
                   std::abs(qBlue(row_a[x]) - qBlue(row_b[x]));
        }
    }
    return static_cast<double>(sum) / (3.0 * area.width() * area.height());
}

struct TileCheck {
    double worst = 255.0;
    QRect where;
};

// The worst 16-by-16 tile of the client area that no control covers; each
// control's box is widened by two pixels for focus frames and shadows.
TileCheck worst_uncovered_tile(const QImage& shown, const QImage& expected, const std::vector<QRect>& controls) {
    TileCheck check{0.0, {}};
    if (shown.size() != expected.size()) return {};
    constexpr int kTile = 16;
    for (int y = 0; y < shown.height(); y += kTile) {
        for (int x = 0; x < shown.width(); x += kTile) {
            const QRect tile = QRect(x, y, kTile, kTile) & shown.rect();
            const bool covered = std::any_of(controls.begin(), controls.end(), [&](const QRect& control) {
                return control.adjusted(-2, -2, 2, 2).intersects(tile);
            });
            if (covered) continue;
            const double difference = mean_difference(shown, expected, tile);
            if (difference > check.worst) check = {difference, tile};
        }
    }
    return check;
}

std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The darkest pixel inside a control, away from its border: the ink of its caption.
int darkest_inside(const QImage& shown, QRect control) {
    int darkest = 255;
    const QRect inside = control.adjusted(4, 4, -4, -4);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) darkest = std::min(darkest, qGray(shown.pixel(x, y)));
    return darkest;
}

// The sound's envelope behind two seconds of silence, so that a recording
// that begins before the sound does still finds its place; offsets into it
// are counted from the sound's first block.
constexpr std::ptrdiff_t kSilenceBefore = 200;

std::vector<double> sound_heard_from_silence() {
    std::vector<double> reference(kSilenceBefore, 0.0);
    const std::vector<double> item = envelope(wave_samples(media_item(MediaRole::intro_sound)));
    reference.insert(reference.end(), item.begin(), item.end());
    return reference;
}

bool exited_with(std::optional<int> status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

class ProgramTest : public testing::Test {
protected:
    // Starts the program (through `argv` when given) and waits for its start
    // window, drawn.
    void launch(std::vector<std::string> argv = {program_path()}, const std::vector<std::string>& environment = {},
                milliseconds window_within = milliseconds(10000)) {
        program_ = std::make_unique<Process>(argv, environment);
        const bool up = desktop_.wait_for_window_count(program_->pid(), 1, patience(window_within));
        window_after_ = std::chrono::duration_cast<milliseconds>(Clock::now() - program_->started());
        ASSERT_TRUE(up) << "no start window within " << patience(window_within).count()
                        << " ms; the program said: " << program_->output();
        start_ = desktop_.windows_of(program_->pid()).front();
        const TileCheck shown = wait_for_picture(start_, MediaRole::start_screen_picture, {kAboutButton, kLessonButton});
        ASSERT_LT(shown.worst, kSamePicture) << "the start window never showed its picture; worst tile at "
                                             << describe(shown.where);
    }

    // Polls the window until its client area shows the picture stretched over
    // it outside the controls, or the time is up; returns the last look.
    TileCheck wait_for_picture(xcb_window_t window, MediaRole role, const std::vector<QRect>& controls,
                               QImage* shown = nullptr) {
        TileCheck check;
        QImage last;
        poll_until(
            [&] {
                last = desktop_.grab(window);
                check = worst_uncovered_tile(last, expected_picture(role, last.size()), controls);
                return check.worst < kSamePicture;
            },
            patience(milliseconds(5000)));
        if (shown) *shown = last;
        return check;
    }

    // Clicks the start window's button and returns the window that it opened.
    std::optional<xcb_window_t> open_with(QRect button) {
        desktop_.click(start_, button.center());
        return desktop_.wait_for_new_window(program_->pid(), {start_}, patience(milliseconds(5000)));
    }

    // Opens and closes the lesson window, then the About window, `rounds` times.
    void open_and_close_both(int rounds) {
        for (int round = 0; round < rounds; ++round) {
            for (QRect button : {kLessonButton, kAboutButton}) {
                const std::optional<xcb_window_t> opened = open_with(button);
                ASSERT_TRUE(opened) << "the start window took no click";
                ASSERT_NO_FATAL_FAILURE(close_and_wait(*opened));
            }
        }
    }

    void close_and_wait(xcb_window_t window) {
        desktop_.close(window);
        ASSERT_TRUE(desktop_.wait_for_window_count(program_->pid(), 1, patience(milliseconds(5000))))
            << "the opened window did not close";
        ASSERT_EQ(desktop_.windows_of(program_->pid()), std::vector<xcb_window_t>{start_});
    }

    // Closes the start window and waits for the program to end; returns how long that took.
    milliseconds close_start_and_wait(std::optional<int>& status) {
        const Clock::time_point asked = Clock::now();
        desktop_.close(start_);
        status = program_->wait_for_exit(patience(milliseconds(3000)));
        return std::chrono::duration_cast<milliseconds>(Clock::now() - asked);
    }

    Desktop desktop_;
    std::unique_ptr<Process> program_;
    xcb_window_t start_ = 0;
    milliseconds window_after_{0};
};

TEST_F(ProgramTest, StartWindowShowsThePictureBehindTwoButtonsAndPlaysTheSound) {
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_EQ(desktop_.title(start_), "Lumivar");
    EXPECT_EQ(desktop_.windows_of(program_->pid()).size(), 1u);

    QImage shown;
    const TileCheck outside = wait_for_picture(start_, MediaRole::start_screen_picture,
                                               {kAboutButton, kLessonButton}, &shown);
    EXPECT_LT(outside.worst, kSamePicture) << "worst tile at " << describe(outside.where);
    const QImage expected = expected_picture(MediaRole::start_screen_picture, shown.size());
    std::printf("start window: client area %dx%d, worst tile outside the buttons differs by %.2f\n", shown.width(),
                shown.height(), outside.worst);
    for (QRect button : {kAboutButton, kLessonButton}) {
        const double difference = mean_difference(shown, expected, button);
        EXPECT_GT(difference, kControlDrawn) << "no button at " << describe(button);
        std::printf("  the button at %s differs by %.2f\n", describe(button).c_str(), difference);
    }

    const std::vector<double> reference = sound_heard_from_silence();
    SinkRecording recording;
    std::this_thread::sleep_for(milliseconds(2500));
    const std::vector<double> heard = envelope(recording.finish());
    const EnvelopeMatch match = best_match(reference, heard);
    EXPECT_GT(match.correlation, 0.8) << "the sink did not carry the introductory sound";
    // The sound starts from its beginning when the window is built.
    const auto since_start = std::chrono::duration_cast<milliseconds>(Clock::now() - program_->started());
    const std::ptrdiff_t into_sound_ms = (match.offset - kSilenceBefore) * 10;
    EXPECT_LE(into_sound_ms, since_start.count()) << "the recording lies too far into the sound";
    std::printf("sound: correlation %.3f; the recording began %td ms into the sound, which is %lld ms after "
                "the program started\n",
                match.correlation, into_sound_ms, static_cast<long long>(since_start.count()));

    // Closing the start window while the sound plays ends the program at once.
    ASSERT_TRUE(sink_has_player());
    const Clock::time_point asked = Clock::now();
    desktop_.close(start_);
    const std::optional<int> status = program_->wait_for_exit(patience(milliseconds(3000)));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - asked).count();
    EXPECT_TRUE(exited_with(status, 0)) << "the program did not end with status 0";
    std::printf("closing the start window during the sound: ended after %lld ms\n", static_cast<long long>(took));
}

TEST_F(ProgramTest, ClosingTheStartWindowEndsTheProgramWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const Clock::time_point asked = Clock::now();
    desktop_.close(start_);
    const std::optional<int> status = program_->wait_for_exit(patience(milliseconds(3000)));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - asked).count();
    EXPECT_TRUE(exited_with(status, 0)) << "the program did not end with status 0; it said: "
                                        << program_->output();
    std::printf("closing the start window: ended after %lld ms\n", static_cast<long long>(took));
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) {
    *out << c.name;
}

class NoDisplayTest : public testing::TestWithParam<NoDisplayCase> {};

// The program ends by itself with status 1, having said one line of its own.
void expect_one_line_and_status_1(Process& program) {
    const std::optional<int> status = program.wait_for_exit(patience(milliseconds(10000)));
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the program did not exit by itself; it said: " << program.output();
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string said = program.output();
    EXPECT_TRUE(said.starts_with("lumivar: ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Without a display the toolkit would abort with several lines of its own;
// the program must say so in one line and fail.
TEST_P(NoDisplayTest, SaysSoInOneLineAndFails) {
    Process program({program_path()}, GetParam().environment);
    ASSERT_NO_FATAL_FAILURE(expect_one_line_and_status_1(program));
    EXPECT_TRUE(program.output().ends_with("\n")) << program.output();
}

// The session's display with a screen number that its server does not have.
std::string missing_screen_of_session_display() {
    const char* display = std::getenv("DISPLAY");
    std::string name = display ? display : ":0";
    const std::size_t colon = name.rfind(':');
    if (const std::size_t dot = name.find('.', colon); dot != std::string::npos) name.erase(dot);
    return "DISPLAY=" + name + ".5";
}

// Each way of having no usable display used to end in an abort with the toolkit's own lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplayTest,
    testing::Values(
        NoDisplayCase{"DisplayUnset", {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"}},
        NoDisplayCase{"NoServerOnDisplay", {"DISPLAY=:1999", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"}},
        NoDisplayCase{"NoSuchScreenOnARunningServer",
                      {missing_screen_of_session_display(), "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"}},
        NoDisplayCase{"WaylandWithoutItsPluginAndNoDisplay",
                      {"WAYLAND_DISPLAY=wayland-0", "-DISPLAY", "-QT_QPA_PLATFORM", "-XDG_SESSION_TYPE"}},
        NoDisplayCase{"WaylandWithoutItsPluginAndNoServerOnDisplay",
                      {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1999", "-QT_QPA_PLATFORM", "-XDG_SESSION_TYPE"}},
        NoDisplayCase{"PlatformThatIsNotInstalled", {"QT_QPA_PLATFORM=nosuchplatform"}},
        NoDisplayCase{"PlatformThatCannotStart", {"QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0"}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

class WaylandFallbackTest : public ProgramTest, public testing::WithParamInterface<NoDisplayCase> {};

// Where Wayland cannot start (its plugin is not installed here) and X11
// works, the program runs on X11.
TEST_P(WaylandFallbackTest, RunsOnX11) {
    ASSERT_NO_FATAL_FAILURE(launch({program_path()}, GetParam().environment));
    desktop_.close(start_);
    EXPECT_TRUE(exited_with(program_->wait_for_exit(patience(milliseconds(3000))), 0)) << program_->output();
    EXPECT_EQ(program_->output(), "");
}

// Wayland named with no Wayland to be had used to abort even with X11 at hand.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandFallbackTest,
    testing::Values(NoDisplayCase{"AskedForByName", {"QT_QPA_PLATFORM=wayland"}},
                    NoDisplayCase{"AskedForBySession",
                                  {"-QT_QPA_PLATFORM", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

struct OpenedWindowCase {
    const char* name;
    QRect button;  // the start window's button that opens it
    const char* title;
    MediaRole picture;
    std::vector<QRect> controls;  // what stands over its picture
    bool disabled_buttons;        // the controls are buttons that must look disabled
};

void PrintTo(const OpenedWindowCase& c, std::ostream* out) {
    *out << c.name;
}

class OpeningTest : public ProgramTest, public testing::WithParamInterface<OpenedWindowCase> {};

TEST_P(OpeningTest, ShowsItsPictureAndHoldsTheStartWindowUntilClosed) {
    const OpenedWindowCase& opened_case = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch());
    const QImage start_shown = desktop_.grab(start_);

    const Clock::time_point clicked = Clock::now();
    const std::optional<xcb_window_t> opened = open_with(opened_case.button);
    const auto opening_took = std::chrono::duration_cast<milliseconds>(Clock::now() - clicked);
    ASSERT_TRUE(opened) << "the button opened no window";
    EXPECT_EQ(desktop_.title(*opened), opened_case.title);

    QImage shown;
    const TileCheck outside = wait_for_picture(*opened, opened_case.picture, opened_case.controls, &shown);
    EXPECT_LT(outside.worst, kSamePicture) << "worst tile at " << describe(outside.where);
    if (opened_case.disabled_buttons) {
        const QImage expected = expected_picture(opened_case.picture, shown.size());
        // An enabled button writes its caption in full black; a disabled one in grey.
        const int enabled_ink = darkest_inside(start_shown, kLessonButton);
        for (const QRect& button : opened_case.controls) {
            EXPECT_GT(mean_difference(shown, expected, button), kControlDrawn) << "no button at " << describe(button);
            EXPECT_GT(darkest_inside(shown, button), enabled_ink + 40)
                << "the button at " << describe(button) << " does not look disabled";
        }
    }

    // Out of the way, so that the pointer reaches the start window's buttons.
    desktop_.move(*opened, {50, 640});
    ASSERT_TRUE(poll_until([&] { return desktop_.client_rect(*opened).top() >= 640; }, patience(milliseconds(3000))));
    desktop_.click(start_, kLessonButton.center());
    desktop_.click(start_, kAboutButton.center());
    desktop_.close(start_);
    // A click that got through would show about as fast as the opening click
    // did in this run, so the watch lasts several times that.
    const milliseconds watch = std::max(patience(milliseconds(700)), 3 * opening_took);
    const std::vector<xcb_window_t> both{start_, *opened};
    const bool unchanged = !poll_until(
        [&] {
            std::vector<xcb_window_t> now = desktop_.windows_of(program_->pid());
            std::sort(now.begin(), now.end());
            std::vector<xcb_window_t> expected = both;
            std::sort(expected.begin(), expected.end());
            return now != expected || !program_->running();
        },
        watch);
    EXPECT_TRUE(unchanged) << "clicking or closing the start window did something while the window was open";
    std::printf("the opening click took %lld ms; watched the held start window for %lld ms\n",
                static_cast<long long>(opening_took.count()), static_cast<long long>(watch.count()));
    ASSERT_TRUE(program_->running());

    ASSERT_NO_FATAL_FAILURE(close_and_wait(*opened));
    ASSERT_TRUE(program_->running()) << "closing the opened window ended the program";

    // The start window takes clicks again, and the window opens afresh.
    const std::optional<xcb_window_t> again = open_with(opened_case.button);
    ASSERT_TRUE(again) << "the start window took no click after the window was closed";
    EXPECT_LT(wait_for_picture(*again, opened_case.picture, opened_case.controls).worst, kSamePicture);
    ASSERT_NO_FATAL_FAILURE(close_and_wait(*again));
}

// The About window's controls: banner, badge, rights lines and support row.
const std::vector<QRect> kAboutControls{{184, 96, 112, 64}, {96, 24, 280, 64},   {158, 272, 178, 24},
                                        {81, 273, 59, 24},  {64, 248, 320, 24}, {104, 208, 288, 48}};

INSTANTIATE_TEST_SUITE_P(
    Windows, OpeningTest,
    testing::Values(OpenedWindowCase{"Lesson", kLessonButton, "   ---------------Lumivar 2.0---------------第一课",
                                     MediaRole::lesson_page_picture, lesson_buttons(), true},
                    OpenedWindowCase{"About", kAboutButton, "", MediaRole::about_backdrop_picture, kAboutControls,
                                     false}),
    [](const testing::TestParamInfo<OpenedWindowCase>& info) { return info.param.name; });

TEST_F(ProgramTest, OpeningAndClosingTheWindowsNeverRestartsTheSound) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::vector<double> reference = sound_heard_from_silence();
    const Clock::time_point asked = Clock::now();
    SinkRecording recording;
    ASSERT_TRUE(recording.wait_until_recording(patience(milliseconds(5000))));
    const Clock::time_point began = Clock::now();
    // The recorder's samples trail the sink by no more than it took to
    // deliver its first ones.
    const long long recorder_lag = std::chrono::duration_cast<milliseconds>(began - asked).count();
    ASSERT_NO_FATAL_FAILURE(open_and_close_both(2));
    std::this_thread::sleep_until(began + milliseconds(6000));
    const auto recorded_for = std::chrono::duration_cast<milliseconds>(Clock::now() - began).count();
    const std::vector<double> heard = envelope(recording.finish());
    // A pause of the sound would show as a recording shorter than the time it took.
    EXPECT_GE(static_cast<long long>(heard.size()) * 10, recorded_for - recorder_lag)
        << "the sound paused: " << heard.size() * 10 << " ms heard in " << recorded_for << " ms";
    std::printf("heard %zu ms of sound in %lld ms; the recorder took %lld ms to start\n", heard.size() * 10,
                static_cast<long long>(recorded_for), recorder_lag);

    // Each stretch of the recording must sound like the item where the first
    // one does plus its own distance from it: a restart would jump back.  The
    // first stretch lies no further into the sound than the program has run,
    // and each later one is looked for only near its place, since the
    // item's background music repeats and would match far off.  A sound
    // server may start the sound after the recorder has started; then the
    // sound's onset in the recording says where the item begins, more surely
    // than a match of its first seconds, and the stretches start after it.
    constexpr std::size_t kStretch = 150;
    constexpr std::ptrdiff_t kReach = 50;
    const auto is_loud = [](double level) { return level >= 20.0; };
    const std::ptrdiff_t onset = std::find_if(heard.begin(), heard.end(), is_loud) - heard.begin();
    const std::ptrdiff_t item_onset = std::find_if(reference.begin(), reference.end(), is_loud) - reference.begin();
    std::optional<std::ptrdiff_t> first;
    if (onset > 0) first = item_onset - onset;
    const std::size_t skip = onset == 0 ? 0 : static_cast<std::size_t>(onset) + 30;
    ASSERT_GE(heard.size(), skip + 3 * kStretch) << "the recording is too short";
    const std::ptrdiff_t ran_blocks =
        std::chrono::duration_cast<milliseconds>(began - program_->started()).count() / 10;
    for (std::size_t at = skip; at + kStretch <= heard.size(); at += kStretch) {
        const std::ptrdiff_t stretch_at = static_cast<std::ptrdiff_t>(at);
        const std::ptrdiff_t from = first ? *first + stretch_at - kReach : 0;
        const std::ptrdiff_t to = first ? *first + stretch_at + kReach : kSilenceBefore + ran_blocks + kReach;
        const std::ptrdiff_t clamped_from = std::clamp<std::ptrdiff_t>(from, 0, std::ssize(reference));
        const std::ptrdiff_t clamped_end =
            std::clamp<std::ptrdiff_t>(to + static_cast<std::ptrdiff_t>(kStretch), clamped_from, std::ssize(reference));
        const std::span<const double> near =
            std::span<const double>(reference).subspan(clamped_from, clamped_end - clamped_from);
        EnvelopeMatch match = best_match(near, std::span(heard).subspan(at, kStretch));
        if (match.offset >= 0) match.offset += clamped_from;
        std::printf("stretch at %zu ms: correlation %.3f, %td ms into the sound\n", at * 10, match.correlation,
                    (match.offset - kSilenceBefore) * 10);
        EXPECT_GT(match.correlation, 0.7) << "the stretch at " << at * 10 << " ms does not sound like the item "
                                          << "where it must lie";
        const std::ptrdiff_t start_of_sound = match.offset - stretch_at;
        if (!first) first = start_of_sound;
        EXPECT_NEAR(static_cast<double>(start_of_sound), static_cast<double>(*first), 5.0)
            << "the sound jumped at " << at * 10 << " ms of the recording";
    }
}

// The desktop's own sound server, killed and started again by the test.
// Whatever happens in the test, the server is left running and open.
class DesktopSoundServer {
public:
    ~DesktopSoundServer() {
        if (!open_) control({"start-sound"});
    }

    static bool can_restart() {
        return std::getenv("VIEWER_DESKTOP_SESSION") != nullptr && std::getenv("VIEWER_DESKTOP_STATE") != nullptr &&
               std::getenv("VIEWER_RECORDING_SERVER") != nullptr;
    }
    // The server's socket for recorders, which answers while players are kept out.
    static std::string recording_address() { return std::getenv("VIEWER_RECORDING_SERVER"); }

    bool kill() {
        open_ = false;
        return control({"kill-sound"});
    }
    bool start_closed() { return control({"start-sound", "--closed"}); }
    bool open() { return open_ = control({"open-sound"}); }

private:
    static bool control(std::vector<std::string> action) {
        std::vector<std::string> argv{std::getenv("VIEWER_DESKTOP_SESSION"), action.front(),
                                      std::getenv("VIEWER_DESKTOP_STATE")};
        argv.insert(argv.end(), action.begin() + 1, action.end());
        return run_command(argv).exit_status == 0;
    }

    bool open_ = true;
};

milliseconds since(Clock::time_point from) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - from);
}

// The blocks of an envelope before the first loud one.
std::size_t quiet_lead(const std::vector<double>& heard) {
    return std::find_if(heard.begin(), heard.end(), [](double level) { return level >= 20.0; }) - heard.begin();
}

// The desktop's sound server is killed while the start window plays the
// introductory sound, and started again.  The sound must come back by
// itself, from about where it was cut off rather than from its beginning,
// and the program goes on and ends as ever, saying nothing.
TEST_F(ProgramTest, SoundComesBackAfterTheSoundServerRestartsFromWhereItWasCutOff) {
    if (!DesktopSoundServer::can_restart()) GTEST_SKIP() << "the desktop's sound server cannot be restarted here";
    const std::vector<double> item = envelope(wave_samples(media_item(MediaRole::intro_sound)));
    DesktopSoundServer server;
    auto before = std::make_unique<SinkRecording>();
    ASSERT_TRUE(before->wait_until_recording(patience(milliseconds(5000))));
    ASSERT_NO_FATAL_FAILURE(launch());
    // From the program's start until its sound reaches the server, and
    // until the recording carries it: the program's start-up, the
    // connection, and the recorder's lag behind the sink.
    ASSERT_TRUE(poll_until([] { return sink_has_player(); }, patience(milliseconds(5000))))
        << "the sound never reached the server";
    const milliseconds first_connect = since(program_->started());
    std::this_thread::sleep_for(milliseconds(2000));
    const Clock::time_point recorded_until = Clock::now();
    ASSERT_TRUE(server.kill());
    const Clock::time_point killed_at = Clock::now();
    const std::vector<double> heard_before = envelope(before->finish());
    before.reset();
    const std::size_t first_onset = quiet_lead(heard_before);
    ASSERT_LT(first_onset + 50, heard_before.size()) << "the sound was not heard before the server went";
    // The item itself may begin quietly; its first loud block is where the
    // recording's lies.
    const std::ptrdiff_t cut_at = static_cast<std::ptrdiff_t>(quiet_lead(item)) + std::ssize(heard_before) -
                                  static_cast<std::ptrdiff_t>(first_onset);
    const milliseconds first_heard =
        std::chrono::duration_cast<milliseconds>(recorded_until - program_->started()) - milliseconds(cut_at * 10);

    // Players are kept out until the recorder has its first samples, so
    // that the recording holds the sound's return.
    ASSERT_TRUE(server.start_closed());
    SinkRecording after(DesktopSoundServer::recording_address());
    ASSERT_TRUE(after.wait_until_recording(patience(milliseconds(5000))));
    ASSERT_FALSE(sink_has_player());
    ASSERT_TRUE(server.open());
    const milliseconds down = since(killed_at);

    // Retry pauses that double from a quarter of a second put the first
    // attempt after the server opened at most twice the time it was down
    // after the kill, plus the first pause; connecting then takes about
    // as long as it did at the start.
    const milliseconds due = 2 * down + milliseconds(250) + 2 * first_connect;
    const bool back = poll_until([] { return sink_has_player(); }, due - since(killed_at));
    const milliseconds back_after = since(killed_at);
    std::printf("server down %lld ms; the sound first reached it %lld ms after the start and was back %lld ms "
                "after the kill (at most %lld)\n",
                static_cast<long long>(down.count()), static_cast<long long>(first_connect.count()),
                static_cast<long long>(back_after.count()), static_cast<long long>(due.count()));
    ASSERT_TRUE(back) << "the sound did not come back within " << due.count() << " ms of the kill";
    std::this_thread::sleep_for(milliseconds(4000));
    const std::vector<double> heard_after = envelope(after.finish());

    // What had been heard when the server went: the recording ran on from
    // the sound's onset without a break, the kill followed at once, and the
    // sink had played up to the recorder's lag further.  A stretch after the
    // sound's return must sound like the item about there.  Matched against
    // this item, whose music repeats every two seconds, a stretch of the
    // sink's recording is placed only to within about a third of a second,
    // so the place is checked to within a second either way and looked for
    // within half a second more, short of the next repetition; the item's
    // first seconds, where a restart would begin, are unlike any of it.  The
    // in-process test checks the place to the window with a sound whose
    // every stretch is unique.
    const std::ptrdiff_t cut_by =
        cut_at + std::chrono::duration_cast<milliseconds>(killed_at - recorded_until).count() / 10 +
        first_heard.count() / 10;
    constexpr std::ptrdiff_t kStretch = 300;
    constexpr std::ptrdiff_t kSettle = 5;  // blocks after the onset, past a block only partly heard
    constexpr std::ptrdiff_t kPlaceKnownTo = 100;
    constexpr std::ptrdiff_t kLookedFor = 150;
    const std::ptrdiff_t second_onset = static_cast<std::ptrdiff_t>(quiet_lead(heard_after));
    ASSERT_GE(std::ssize(heard_after), second_onset + kSettle + kStretch) << "too little was heard after the return";
    const std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(cut_at - kLookedFor, 0, std::ssize(item));
    const std::ptrdiff_t to = std::clamp<std::ptrdiff_t>(cut_by + kLookedFor + kStretch, from, std::ssize(item));
    EnvelopeMatch match = best_match(std::span<const double>(item).subspan(from, to - from),
                                     std::span(heard_after).subspan(second_onset + kSettle, kStretch));
    const std::ptrdiff_t resumed_at = from + match.offset - kSettle;
    std::printf("cut off %td to %td ms into the sound; went on at %td ms (correlation %.3f)\n", cut_at * 10,
                cut_by * 10, resumed_at * 10, match.correlation);
    EXPECT_GT(match.correlation, 0.8) << "what came back does not sound like the item where it was cut off";
    EXPECT_GE(resumed_at, cut_at - kPlaceKnownTo) << "the sound went back";
    EXPECT_LE(resumed_at, cut_by + kPlaceKnownTo) << "the sound did not go on where it was cut off";

    std::optional<int> status;
    close_start_and_wait(status);
    EXPECT_TRUE(exited_with(status, 0)) << "the program did not end with status 0";
    EXPECT_EQ(program_->output(), "") << "the program wrote on stdout or stderr";
}

// Whatever the sound server does, the program shows its window at once,
// works, ends with status 0 when the start window is closed, and says nothing.
enum class ServerMidRun { nothing, freeze, kill, start };

struct ServerFaultCase {
    const char* name;
    bool up_at_start;
    bool frozen_at_start;
    ServerMidRun mid_run;
};

void PrintTo(const ServerFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class SoundServerFaultTest : public ProgramTest, public testing::WithParamInterface<ServerFaultCase> {};

TEST_P(SoundServerFaultTest, LeavesTheWindowsAndTheEndUntouched) {
    const ServerFaultCase& fault = GetParam();
    SoundServer server;
    if (fault.up_at_start) {
        ASSERT_TRUE(server.start()) << "the test's sound server did not come up";
    }
    if (fault.frozen_at_start) server.freeze();
    ASSERT_NO_FATAL_FAILURE(launch({program_path()}, {"PULSE_SERVER=" + server.address()}, milliseconds(2000)));
    std::printf("start window up %lld ms after the program started\n", static_cast<long long>(window_after_.count()));

    if (fault.mid_run == ServerMidRun::freeze || fault.mid_run == ServerMidRun::kill) {
        ASSERT_TRUE(poll_until([&] { return server.has_player(); }, patience(milliseconds(5000))))
            << "the sound never reached the test's server";
    }
    switch (fault.mid_run) {
        case ServerMidRun::nothing: break;
        case ServerMidRun::freeze: server.freeze(); break;
        case ServerMidRun::kill: server.kill(); break;
        case ServerMidRun::start: ASSERT_TRUE(server.start()); break;
    }
    ASSERT_NO_FATAL_FAILURE(open_and_close_both(1));
    std::optional<int> status;
    const milliseconds took = close_start_and_wait(status);
    EXPECT_TRUE(exited_with(status, 0)) << "the program did not end with status 0";
    EXPECT_LT(took, patience(milliseconds(1000))) << "the program took long to end";
    EXPECT_EQ(program_->output(), "") << "the program wrote on stdout or stderr";
    std::printf("closing the start window: ended after %lld ms\n", static_cast<long long>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SoundServerFaultTest,
    testing::Values(ServerFaultCase{"FrozenFromTheStart", true, true, ServerMidRun::nothing},
                    ServerFaultCase{"FrozenWhilePlaying", true, false, ServerMidRun::freeze},
                    ServerFaultCase{"KilledWhilePlaying", true, false, ServerMidRun::kill},
                    ServerFaultCase{"StartedLate", false, false, ServerMidRun::start}),
    [](const testing::TestParamInfo<ServerFaultCase>& info) { return info.param.name; });

int last_allowed_cpu() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) last = cpu;
    return last;
}

// Busy loops on the program's own core starve its GUI thread while the
// lesson and About windows open and close; the sound must go on without a
// silent gap of 30 ms or more.
TEST_F(ProgramTest, SoundHasNoGapWhileTheProgramsCoreIsBusy) {
    constexpr int kBusyLoops = 4;
    const std::string cpu = std::to_string(last_allowed_cpu());
    std::vector<std::unique_ptr<Process>> loops;
    for (int i = 0; i < kBusyLoops; ++i)
        loops.push_back(std::make_unique<Process>(
            std::vector<std::string>{"taskset", "-c", cpu, "sh", "-c", "while :; do :; done"}));
    ASSERT_NO_FATAL_FAILURE(launch({"taskset", "-c", cpu, program_path()}, {}, milliseconds(20000)));
    const Clock::time_point asked = Clock::now();
    SinkRecording recording;
    ASSERT_TRUE(recording.wait_until_recording(patience(milliseconds(5000))));
    const Clock::time_point began = Clock::now();
    const long long recorder_lag = std::chrono::duration_cast<milliseconds>(began - asked).count();
    ASSERT_NO_FATAL_FAILURE(open_and_close_both(4));
    std::this_thread::sleep_for(milliseconds(1000));
    const auto loaded_for = std::chrono::duration_cast<milliseconds>(Clock::now() - began).count();
    loops.clear();
    const std::vector<double> heard = envelope(recording.finish());
    // The recording began before the openings and ended after the loops
    // were stopped, so it covers all the time the core was loaded but what
    // the recorder still held, which trails the sink by no more than it took
    // to deliver its first samples; a shorter one would leave part of that
    // time unchecked.
    ASSERT_GE(static_cast<long long>(heard.size()) * 10, loaded_for - recorder_lag)
        << "too little was recorded: " << heard.size() * 10 << " ms for " << loaded_for << " ms of openings";
    // The item is loud everywhere but in its first and last tenth of a
    // second, and an underrun of the server's buffer is digital silence.
    const std::vector<Gap> gaps = silent_gaps(heard, 20.0, 3);
    std::size_t longest = 0;
    for (const Gap& gap : gaps) {
        std::printf("silent gap of %zu ms at %zu ms of the recording\n", gap.length * 10, gap.at * 10);
        longest = std::max(longest, gap.length);
    }
    std::printf("%d busy loops on cpu %s, %lld ms of openings, %zu ms recorded, the recorder started in %lld ms: "
                "%zu gaps, the longest %zu ms\n",
                kBusyLoops, cpu.c_str(), static_cast<long long>(loaded_for), heard.size() * 10, recorder_lag,
                gaps.size(), longest * 10);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent gaps, the longest " << longest * 10 << " ms";
}

TEST_F(ProgramTest, TwentyOpeningsOfEachWindowLeaveTheProgramRunningWithoutGrowth) {
    // Each opening stretches its picture afresh, a block of about 2 MB.  By
    // default the C library raises its threshold for serving such blocks from
    // their own mappings once one has been freed, and may then keep one in
    // its heap for good: a single step that is no leak.  A fixed threshold
    // gives every such block back when it is freed.
    ASSERT_NO_FATAL_FAILURE(launch({program_path()}, {"MALLOC_MMAP_THRESHOLD_=131072"}));
    constexpr int kCycles = 20;
    for (QRect button : {kLessonButton, kAboutButton}) {
        std::vector<long> anonymous;
        std::printf("%s window, after each opening and closing: VmRSS / RssAnon kB\n",
                    button == kLessonButton ? "lesson" : "About");
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const std::optional<xcb_window_t> opened = open_with(button);
            ASSERT_TRUE(opened) << "cycle " << cycle;
            ASSERT_NO_FATAL_FAILURE(close_and_wait(*opened));
            ASSERT_TRUE(program_->running());
            anonymous.push_back(proc_status_kb(program_->pid(), "RssAnon"));
            std::printf("  %2d: %ld / %ld\n", cycle + 1, proc_status_kb(program_->pid(), "VmRSS"), anonymous.back());
        }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Pages of the sound that plays on are mapped from the program file
        // and count in VmRSS; the anonymous memory is what a leak would grow.
        // The first openings fill the toolkit's caches, so growth is judged
        // from the fifth on: one leaked picture per opening would be 0.6 MB or more.
        const long growth = anonymous.back() - anonymous[4];
        EXPECT_LT(growth, 1024) << "anonymous memory grew by " << growth << " kB over " << kCycles - 5
                                << " openings";
#endif
    }
}

struct OuterCase {
    const char* name;
    std::optional<QRect> button;  // the start window's button that opens it; none for the start window
    QRect outer;                  // frame and title bar included, on the screen
};

constexpr QRect kStartOuter(50, 50, 855, 563);

void PrintTo(const OuterCase& c, std::ostream* out) {
    *out << c.name;
}

class OuterPlaceTest : public ProgramTest, public testing::WithParamInterface<OuterCase> {
protected:
    // Polls until the window's outer rectangle is `expected`; returns the last one seen.
    QRect outer_when_settled(xcb_window_t window, QRect expected) {
        QRect outer;
        poll_until([&] { return (outer = desktop_.outer_rect(window)) == expected; }, patience(milliseconds(2000)));
        return outer;
    }
};

// Each window, frame and title bar included, has its stored size, with its
// outer corner at its stored place, whatever the window manager (run once
// per manager, each in a desktop of its own).
TEST_P(OuterPlaceTest, WindowHasItsStoredOuterSizeAndPlace) {
    // Not launch(): what the window shows is not the question here.
    program_ = std::make_unique<Process>(std::vector<std::string>{program_path()});
    ASSERT_TRUE(desktop_.wait_for_window_count(program_->pid(), 1, patience(milliseconds(10000))))
        << "no start window; the program said: " << program_->output();
    const auto mapped_after = std::chrono::duration_cast<milliseconds>(Clock::now() - program_->started());
    start_ = desktop_.windows_of(program_->pid()).front();
    xcb_window_t window = start_;
    if (!GetParam().button) std::printf("Start window mapped after %lld ms\n", static_cast<long long>(mapped_after.count()));
    if (GetParam().button) {
        EXPECT_EQ(describe(outer_when_settled(start_, kStartOuter)), describe(kStartOuter));
        // A click that comes before the toolkit has the window ready is dropped; a user would click again.
        std::optional<xcb_window_t> opened;
        const Clock::time_point until = Clock::now() + patience(milliseconds(5000));
        while (!opened && Clock::now() < until) {
            desktop_.click(start_, GetParam().button->center());
            opened = desktop_.wait_for_new_window(program_->pid(), {start_}, milliseconds(500));
        }
        ASSERT_TRUE(opened) << "the button opened no window";
        window = *opened;
    }
    const QRect outer = outer_when_settled(window, GetParam().outer);
    EXPECT_EQ(describe(outer), describe(GetParam().outer));
    std::printf("%s window: outer %s, client area %s\n", GetParam().name, describe(outer).c_str(),
                describe(desktop_.client_rect(window)).c_str());
}

// A fixed frame allowance made every window smaller than stored by the
// difference: with no window manager, with one that answers late, and with
// one whose frame is only seen in its geometry.
INSTANTIATE_TEST_SUITE_P(
    Windows, OuterPlaceTest,
    testing::Values(OuterCase{"Start", std::nullopt, kStartOuter},
                    OuterCase{"Lesson", kLessonButton, QRect(50, 50, 861, 612)},
                    OuterCase{"About", kAboutButton, QRect(50, 50, 462, 369)}),
    [](const testing::TestParamInfo<OuterCase>& info) { return info.param.name; });

// From the creation of the start window to its mapping.
std::optional<milliseconds> creation_to_mapping(const std::string& display) {
    TopLevelWatch watch(display);
    Process program({program_path()}, {"DISPLAY=" + display});
    // Far narrower than any of the program's windows, far wider than the toolkit's helper windows.
    return watch.creation_to_frame(100, patience(milliseconds(10000)));
}

milliseconds median(std::vector<milliseconds> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Run under a window manager that answers frame requests only after mapping:
// the start window used to wait 100 ms for that answer between its creation
// and its mapping.  The yardstick is the same interval under openbox, which
// answers at once, in a desktop of the test's own, measured in turn with the
// one here.
TEST(MapTimeTest, StartWindowIsMappedAsSoonAsUnderAManagerThatAnswersAtOnce) {
    ASSERT_FALSE(session_script().empty()) << "give --session-script=PATH of desktop-session.sh";
    SideDesktop openbox(session_script(), "openbox --sm-disable");
    ASSERT_FALSE(openbox.display().empty()) << "openbox's desktop did not come up";
    const char* here = std::getenv("DISPLAY");
    ASSERT_NE(here, nullptr);
    std::vector<milliseconds> late_manager;
    std::vector<milliseconds> prompt_manager;
    for (int run = 0; run < 7; ++run) {
        const std::optional<milliseconds> late = creation_to_mapping(here);
        const std::optional<milliseconds> prompt = creation_to_mapping(openbox.display());
        ASSERT_TRUE(late && prompt) << "no start window";
        late_manager.push_back(*late);
        prompt_manager.push_back(*prompt);
    }
    std::printf("start window mapped %lld ms after its creation here, %lld ms under openbox (medians of 7)\n",
                static_cast<long long>(median(late_manager).count()),
                static_cast<long long>(median(prompt_manager).count()));
    // Building the window takes the same time under both.  Seen on a busy
    // machine: 0.4 to 1.2 times the yardstick without a wait on the window
    // manager, 1.7 to 4 times with one.
    EXPECT_LT(median(late_manager), median(prompt_manager) * 3 / 2);
}

// Runs the program under a descriptor limit set by the shell, as `ulimit` does.
std::vector<std::string> under_descriptor_limit(const std::string& ulimit_arguments) {
    return {"sh", "-c", "ulimit " + ulimit_arguments + " && exec \"$0\"", program_path()};
}

// With too few descriptors for shared-memory drawing the first paint used to
// wait for ever.  A limit that the program may raise is raised; one that it
// may not is reported in one line.
TEST(DescriptorLimitTest, TooLowAHardLimitIsReportedInOneLine) {
    Process program(under_descriptor_limit("-n 20"));
    expect_one_line_and_status_1(program);
}

TEST_F(ProgramTest, ALowSoftDescriptorLimitIsRaisedAndTheProgramRuns) {
    ASSERT_NO_FATAL_FAILURE(launch(under_descriptor_limit("-S -n 20")));
    // It still answers: the opened window comes and goes and closing ends it.
    const std::optional<xcb_window_t> opened = open_with(kAboutButton);
    ASSERT_TRUE(opened);
    ASSERT_NO_FATAL_FAILURE(close_and_wait(*opened));
    desktop_.close(start_);
    EXPECT_TRUE(exited_with(program_->wait_for_exit(patience(milliseconds(3000))), 0)) << program_->output();
}

class DestroyedWindowTest : public ProgramTest, public testing::WithParamInterface<OpenedWindowCase> {};

// A window destroyed by another client counts as closed: the start window
// takes clicks again.
TEST_P(DestroyedWindowTest, DestroyedOpenedWindowCountsAsClosed) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::optional<xcb_window_t> opened = open_with(GetParam().button);
    ASSERT_TRUE(opened);
    desktop_.destroy(*opened);
    ASSERT_TRUE(desktop_.wait_for_window_count(program_->pid(), 1, patience(milliseconds(5000))));
    ASSERT_TRUE(program_->running());
    // The window leaves the screen at once, before the program has heard of
    // it, and a click on a blocked window is dropped; a user would click again.
    std::optional<xcb_window_t> again;
    const Clock::time_point until = Clock::now() + patience(milliseconds(5000));
    while (!again && Clock::now() < until) {
        desktop_.click(start_, GetParam().button.center());
        again = desktop_.wait_for_new_window(program_->pid(), {start_}, milliseconds(500));
    }
    ASSERT_TRUE(again) << "the start window took no click after the opened window was destroyed";
    EXPECT_LT(wait_for_picture(*again, GetParam().picture, GetParam().controls).worst, kSamePicture);
    ASSERT_NO_FATAL_FAILURE(close_and_wait(*again));
}

// A destroyed modal window used to hold the start window blocked for good.
INSTANTIATE_TEST_SUITE_P(
    Windows, DestroyedWindowTest,
    testing::Values(
        OpenedWindowCase{"Lesson", kLessonButton, "", MediaRole::lesson_page_picture, lesson_buttons(), true},
        OpenedWindowCase{"About", kAboutButton, "", MediaRole::about_backdrop_picture, kAboutControls, false}),
    [](const testing::TestParamInfo<OpenedWindowCase>& info) { return info.param.name; });

// A destroyed start window ends the program as closing it does, sound and all.
TEST_F(ProgramTest, DestroyedStartWindowEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(poll_until(sink_has_player, patience(milliseconds(5000))));
    desktop_.destroy(start_);
    const std::optional<int> status = program_->wait_for_exit(patience(milliseconds(3000)));
    EXPECT_TRUE(exited_with(status, 0)) << "the program did not end with status 0; it said: " << program_->output();
    EXPECT_TRUE(poll_until([] { return !sink_has_player(); }, patience(milliseconds(3000)))) << "the sound plays on";
}

}  // namespace
}  // namespace viewer::e2e

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--program=")) viewer::e2e::program_path() = arg.substr(10);
        if (arg.starts_with("--session-script=")) viewer::e2e::session_script() = arg.substr(17);
    }
    if (viewer::e2e::program_path().empty()) {
        std::fprintf(stderr, "usage: program_e2e_test --program=PATH [gtest options]\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
