// Measures the program from outside, inside a desktop session, against
// yardsticks measured the same way in the same run:
//   Y0  minimal_window: an empty Qt window of the start window's client size;
//   Y1  buttons_window: the same with the start window's two buttons,
//       captions and font;
//   O0  buttons_window --opens: a click on a button opens an empty modal
//       window of the size of the window that the program opens;
//   O1  buttons_window --opens-with-buttons: the same, with the lesson
//       window's nine disabled buttons and font in the window it opens.
// (a) start-up: from process start to the start window's first complete
//     paint with its picture, against Y0 and Y1;
// (b) opening: from the click on a button to the opened window's first
//     complete paint, for the lesson and the About window, against O0 and O1;
// (c) memory: peak and steady at start-up, and RssAnon after each of many
//     openings of each window.
//
//   startup_bench --program=PATH --minimal=PATH --buttons=PATH [--runs=N] [--openings=N]
// run inside a session, e.g. tests/e2e/in-session.sh STATE_DIR startup_bench ...
// What a window must show is made once per size, before any interval that is
// timed: an untimed first start and opening of each fills the cache.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "resources/media.h"
#include "windows/windows.h"
#include "tests/e2e/desktop.h"

namespace viewer::e2e {
namespace {

using std::chrono::duration;

struct Options {
    std::string program;
    std::string minimal;
    std::string buttons;
    int runs = 10;
    int openings = 300;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ms_since(Clock::time_point start) {
    return duration<double, std::milli>(Clock::now() - start).count();
}

QImage stretched(MediaRole role, QSize size) {
    const std::span<const std::uint8_t> bytes = media_item(role);
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()))
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Small patches spread over the client area, clear of every control of the
// window; a window counts as drawn when all of them show what they finally
// must.  The toolkit flushes a window's first frame whole, controls included.
std::vector<QRect> patches(QSize client, const WindowDescription& window) {
    std::vector<QRect> result;
    for (double fx : {0.05, 0.3, 0.5, 0.7, 0.95}) {
        for (double fy : {0.1, 0.5, 0.98}) {
            const QRect patch(static_cast<int>(fx * (client.width() - 8)),
                              static_cast<int>(fy * (client.height() - 8)), 8, 8);
            const bool clear = std::none_of(window.controls.begin(), window.controls.end(), [&](const auto& c) {
                return patch.intersects(QRect(c.left, c.top, c.width, c.height));
            });
            if (clear) result.push_back(patch);
        }
    }
    return result;
}

double patch_difference(const QImage& shown, const QImage& expected, QPoint at) {
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(at.x() + x, at.y() + y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    return sum / (3.0 * shown.width() * shown.height());
}

// What a window must finally show: the window it stands for, and its
// picture made for a client size, kept for each size asked for.
struct Look {
    struct Expected {
        QImage picture;
        std::vector<QRect> where;
    };

    const WindowDescription* window;
    std::function<QImage(QSize)> make;
    std::map<std::pair<int, int>, Expected> made{};

    const Expected& expected(QSize size) {
        auto [at, inserted] = made.try_emplace({size.width(), size.height()});
        if (inserted) at->second = {make(size), patches(size, *window)};
        return at->second;
    }
};

bool shows(Desktop& desktop, xcb_window_t window, const QImage& expected, const std::vector<QRect>& where) {
    const QRect client = desktop.client_rect(window);
    if (client.size() != expected.size()) return false;
    for (const QRect& patch : where) {
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, client.x() + patch.x(), client.y() + patch.y(), patch.width(),
                                              patch.height())
                                 .toImage();
        if (patch_difference(shown, expected, patch.topLeft()) > 10.0) return false;
    }
    return true;
}

// Polls fast until the process shows a window, other than `known`, that
// looks as it must.
std::optional<xcb_window_t> wait_until_drawn(Desktop& desktop, pid_t pid, const std::vector<xcb_window_t>& known,
                                             Look& look, Clock::time_point* mapped = nullptr) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    bool seen = false;
    while (Clock::now() < deadline) {
        for (xcb_window_t window : desktop.windows_of(pid)) {
            if (std::find(known.begin(), known.end(), window) != known.end()) continue;
            if (!seen && mapped) *mapped = Clock::now();
            seen = true;
            const Look::Expected& expected = look.expected(desktop.client_rect(window).size());
            if (shows(desktop, window, expected.picture, expected.where)) return window;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return std::nullopt;
}

struct Start {
    double to_drawn_ms = 0;
    long peak_kb = 0;
    long steady_kb = 0;
};

std::optional<Start> start_and_measure(Desktop& desktop, const std::vector<std::string>& argv, Look& look) {
    Process process(argv);
    const std::optional<xcb_window_t> window = wait_until_drawn(desktop, process.pid(), {}, look);
    if (!window) return std::nullopt;
    Start start;
    start.to_drawn_ms = ms_since(process.started());
    // Steady: once the start-up work has settled.
    std::this_thread::sleep_for(milliseconds(1000));
    start.peak_kb = proc_status_kb(process.pid(), "VmHWM");
    start.steady_kb = proc_status_kb(process.pid(), "VmRSS");
    desktop.close(*window);
    process.wait_for_exit(milliseconds(5000));
    return start;
}

struct Opening {
    const char* name;
    const ControlDescription* button;
    Look opened;
    std::vector<double> ms;
    std::vector<double> mapped_ms;
    std::vector<long> anon_kb;
};

// Clicks the button and waits for the opened window to be drawn, then
// closes it and waits for it to be gone.  Only a timed opening is counted.
bool open_and_close(Desktop& desktop, Process& process, xcb_window_t start, Opening& opening, bool timed = true) {
    const ControlDescription& b = *opening.button;
    const QPoint at = desktop.client_rect(start).topLeft() + QPoint(b.left + b.width / 2, b.top + b.height / 2);
    // The pointer goes to the button first, so that the time counts from the click alone.
    run_command({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y())});
    // The button acts on the release; xdotool's own click holds the button
    // down for a while, which would count against the program.
    run_command({"xdotool", "mousedown", "1"});
    const Clock::time_point clicked = Clock::now();
    run_command({"xdotool", "mouseup", "1"});
    Clock::time_point mapped;
    const std::optional<xcb_window_t> window =
        wait_until_drawn(desktop, process.pid(), {start}, opening.opened, &mapped);
    if (!window) return false;
    const double ms = ms_since(clicked);
    if (timed) {
        opening.ms.push_back(ms);
        opening.mapped_ms.push_back(duration<double, std::milli>(mapped - clicked).count());
    }
    desktop.close(*window);
    if (!desktop.wait_for_window_count(process.pid(), 1, milliseconds(5000))) return false;
    if (timed) opening.anon_kb.push_back(proc_status_kb(process.pid(), "RssAnon"));
    return true;
}

// A process whose start window is drawn, ready to have its windows opened.
struct Opener {
    std::unique_ptr<Process> process;
    xcb_window_t start = 0;
};

std::optional<Opener> start_opener(Desktop& desktop, const std::vector<std::string>& argv, Look& start_look) {
    Opener opener{std::make_unique<Process>(argv)};
    const std::optional<xcb_window_t> start = wait_until_drawn(desktop, opener.process->pid(), {}, start_look);
    if (!start) return std::nullopt;
    opener.start = *start;
    // Whatever the process does after its first paint is not an opening's cost.
    std::this_thread::sleep_for(milliseconds(500));
    return opener;
}

void end_opener(Desktop& desktop, Opener& opener) {
    desktop.close(opener.start);
    opener.process->wait_for_exit(milliseconds(5000));
}

// Opens each window in turn, `count` times each.
bool open_each(Desktop& desktop, Opener& opener, std::vector<Opening>& openings, int count, bool timed = true) {
    for (int i = 0; i < count; ++i)
        for (Opening& opening : openings)
            if (!open_and_close(desktop, *opener.process, opener.start, opening, timed)) return false;
    return true;
}

// Starts a yardstick, opens its windows twice each, and ends it.
bool yardstick_spell(Desktop& desktop, const std::vector<std::string>& argv, Look& start_look,
                     std::vector<Opening>& openings, bool timed = true) {
    std::optional<Opener> yardstick = start_opener(desktop, argv, start_look);
    if (!yardstick || !open_each(desktop, *yardstick, openings, timed ? 2 : 1, timed)) return false;
    end_opener(desktop, *yardstick);
    return true;
}

const ControlDescription* control_named(const WindowDescription& window, std::string_view gbk_name) {
    for (const ControlDescription& c : window.controls)
        if (c.name == gbk_name) return &c;
    return nullptr;
}

int run(const Options& options) {
    using namespace literals;
    Desktop desktop;

    // The yardsticks' colour is whatever the toolkit fills a window with; a
    // first run finds it.
    QRgb fill = 0;
    {
        Process minimal({options.minimal});
        std::optional<xcb_window_t> window;
        poll_until([&] {
            const auto windows = desktop.windows_of(minimal.pid());
            if (!windows.empty()) window = windows.front();
            return window.has_value();
        }, milliseconds(10000));
        if (!window) {
            std::fprintf(stderr, "the minimal program showed no window\n");
            return 1;
        }
        std::this_thread::sleep_for(milliseconds(1000));
        fill = desktop.grab(*window).pixel(100, 100);
        desktop.close(*window);
        minimal.wait_for_exit(milliseconds(5000));
    }
    auto plain = [fill](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(fill);
        return image;
    };
    auto picture = [](MediaRole role) { return [role](QSize size) { return stretched(role, size); }; };
    Look program_start{&kStartWindow, picture(MediaRole::start_screen_picture)};
    Look yardstick_start{&kStartWindow, plain};

    struct Starter {
        const char* name;
        std::vector<std::string> argv;
        Look* look;
        std::vector<double> ms, peak, steady;
    };
    Starter starters[] = {
        {"program", {options.program}, &program_start, {}, {}, {}},
        {"Y0 empty window", {options.minimal}, &yardstick_start, {}, {}, {}},
        {"Y1 two buttons", {options.buttons}, &yardstick_start, {}, {}, {}},
    };
    for (Starter& s : starters) {
        if (!start_and_measure(desktop, s.argv, *s.look)) {
            std::fprintf(stderr, "%s: the window was never drawn\n", s.name);
            return 1;
        }
    }
    for (int i = 0; i < options.runs; ++i) {
        std::printf("run %2d:", i + 1);
        for (Starter& s : starters) {
            const std::optional<Start> start = start_and_measure(desktop, s.argv, *s.look);
            if (!start) {
                std::fprintf(stderr, "\n%s: the window was never drawn\n", s.name);
                return 1;
            }
            s.ms.push_back(start->to_drawn_ms);
            s.peak.push_back(static_cast<double>(start->peak_kb));
            s.steady.push_back(static_cast<double>(start->steady_kb));
            std::printf("  %s %6.1f ms", s.name, start->to_drawn_ms);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    const double program_ms = median(starters[0].ms);
    std::printf("\n(a) start-up to first complete paint, median of %d:\n", options.runs);
    for (const Starter& s : starters)
        std::printf("    %-16s %7.1f ms  program / this %.2f   peak VmHWM %5.1f MB  steady VmRSS %5.1f MB\n", s.name,
                    median(s.ms), program_ms / median(s.ms), median(s.peak) / 1024, median(s.steady) / 1024);
    std::printf("    target: program / Y1 <= 1.25\n");
    std::fflush(stdout);

    const ControlDescription* lesson_button = control_named(kStartWindow, "按钮1"_gbk);
    const ControlDescription* about_button = control_named(kStartWindow, "按钮4"_gbk);
    // The yardstick's windows have no controls, so any patch of theirs
    // clear of the real window's controls is as good as another.
    std::vector<Opening> program_openings = {
        {"lesson", lesson_button, {&kLessonWindow, picture(MediaRole::lesson_page_picture)}, {}, {}, {}},
        {"About", about_button, {&kAboutWindow, picture(MediaRole::about_backdrop_picture)}, {}, {}, {}},
    };
    std::vector<Opening> yardstick_openings = {
        {"lesson", lesson_button, {&kLessonWindow, plain}, {}, {}, {}},
        {"About", about_button, {&kAboutWindow, plain}, {}, {}, {}},
    };
    std::vector<Opening> o1_openings = {
        {"lesson", lesson_button, {&kLessonWindow, plain}, {}, {}, {}},
    };
    // The program runs all its openings in one process, so that its memory
    // shows what many openings leave behind.  The yardstick runs in short
    // spells between the program's series, its windows over the program's
    // start window, so that both meet the same load on the machine.
    const std::vector<std::string> o0_argv = {options.buttons, "--opens"};
    const std::vector<std::string> o1_argv = {options.buttons, "--opens-with-buttons"};
    constexpr int kSpells = 10;
    const int per_spell = std::max(1, options.openings / kSpells);
    if (!yardstick_spell(desktop, o0_argv, yardstick_start, yardstick_openings, false) ||
        !yardstick_spell(desktop, o1_argv, yardstick_start, o1_openings, false)) {
        std::fprintf(stderr, "the yardstick's window was never drawn\n");
        return 1;
    }
    std::optional<Opener> program = start_opener(desktop, {options.program}, program_start);
    if (!program || !open_each(desktop, *program, program_openings, 1, false)) return 1;
    for (int spell = 0; spell < kSpells; ++spell) {
        if (!yardstick_spell(desktop, o0_argv, yardstick_start, yardstick_openings) ||
            !yardstick_spell(desktop, o1_argv, yardstick_start, o1_openings)) {
            std::fprintf(stderr, "the yardstick's window was never drawn\n");
            return 1;
        }
        // The program's start window shows again once the yardstick's is gone.
        if (!wait_until_drawn(desktop, program->process->pid(), {}, program_start) ||
            !open_each(desktop, *program, program_openings, per_spell)) {
            std::fprintf(stderr, "the program's window was never drawn\n");
            return 1;
        }
    }
    const long program_peak_kb = proc_status_kb(program->process->pid(), "VmHWM");
    end_opener(desktop, *program);
    std::printf("\n(b) click to the opened window's first complete paint, median (program over %d openings, "
                "yardsticks over %d):\n", per_spell * kSpells, 2 * kSpells);
    struct Compared {
        const Opening& program;
        const char* yardstick_name;
        const Opening& yardstick;
        double target;
    };
    const Compared compared[] = {
        {program_openings[0], "O1", o1_openings[0], 1.15},
        {program_openings[0], "O0", yardstick_openings[0], 0},
        {program_openings[1], "O0", yardstick_openings[1], 1.20},
    };
    for (const Compared& c : compared) {
        const Opening& p = c.program;
        const Opening& o = c.yardstick;
        std::printf("    %-7s program %6.1f ms (on the screen after %5.1f)  %s %6.1f ms (after %5.1f)  ratio %.2f",
                    p.name, median(p.ms), median(p.mapped_ms), c.yardstick_name, median(o.ms), median(o.mapped_ms),
                    median(p.ms) / median(o.ms));
        if (c.target > 0) std::printf(" (target <= %.2f)", c.target);
        std::printf("\n");
    }
    std::printf("\n(c) program's RssAnon after openings and closings, kB (lesson / About):\n");
    const std::size_t n = program_openings[0].anon_kb.size();
    for (std::size_t i = 0; i < n; ++i)
        if (i < 5 || (i + 1) % 25 == 0 || i + 1 == n)
            std::printf("    %3zu: %ld / %ld\n", i + 1, program_openings[0].anon_kb[i],
                        program_openings[1].anon_kb[i]);
    if (n >= 20) {
        const long early = program_openings[1].anon_kb[9];
        const long late = program_openings[1].anon_kb[n - 1];
        std::printf("    growth from the 10th to the last opening: %ld kB\n", late - early);
    }
    std::printf("    peak VmHWM after all openings: %.1f MB\n", static_cast<double>(program_peak_kb) / 1024);
    return 0;
}

}  // namespace
}  // namespace viewer::e2e

int main(int argc, char** argv) {
    viewer::e2e::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--program=")) options.program = arg.substr(10);
        if (arg.starts_with("--minimal=")) options.minimal = arg.substr(10);
        if (arg.starts_with("--buttons=")) options.buttons = arg.substr(10);
        if (arg.starts_with("--runs=")) options.runs = std::max(1, std::stoi(arg.substr(7)));
        if (arg.starts_with("--openings=")) options.openings = std::max(1, std::stoi(arg.substr(11)));
    }
    if (options.program.empty() || options.minimal.empty() || options.buttons.empty()) {
        std::fprintf(stderr, "usage: startup_bench --program=PATH --minimal=PATH --buttons=PATH [--runs=N] "
                             "[--openings=N]\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    return viewer::e2e::run(options);
}
