// Measures the program from outside, inside a desktop session, against a
// minimal Qt program measured the same way in the same run:
//   (a) start-up: from process start to the start window's first complete
//       paint with its picture;
//   (b) opening: from the click on the lesson button to the lesson window's
//       first complete paint, against decoding and stretching the lesson page
//       alone in this process;
//   (c) peak and steady memory, and memory over repeated openings.
//
//   startup_bench --program=PATH --minimal=PATH [--runs=N]
// run inside a session, e.g. tests/e2e/in-session.sh STATE_DIR startup_bench ...

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "resources/media.h"
#include "tests/e2e/desktop.h"

namespace viewer::e2e {
namespace {

using std::chrono::duration;

constexpr QRect kLessonButton(441, 472, 152, 32);

struct Options {
    std::string program;
    std::string minimal;
    int runs = 10;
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
// start and lesson windows; a window counts as drawn when all of them show
// what they finally must.
std::vector<QRect> patches(QSize client) {
    std::vector<QRect> result;
    for (double fx : {0.3, 0.5, 0.7, 0.95})
        for (double fy : {0.1, 0.5, 0.98})
            result.emplace_back(static_cast<int>(fx * (client.width() - 8)), static_cast<int>(fy * (client.height() - 8)),
                                8, 8);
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

bool shows(Desktop& desktop, xcb_window_t window, const QImage& expected) {
    const QRect client = desktop.client_rect(window);
    if (client.size() != expected.size()) return false;
    for (const QRect& patch : patches(client.size())) {
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, client.x() + patch.x(), client.y() + patch.y(), patch.width(),
                                              patch.height())
                                 .toImage();
        if (patch_difference(shown, expected, patch.topLeft()) > 10.0) return false;
    }
    return true;
}

// Polls fast until the process shows a window, other than `known`, that
// shows `expected` (made for the window's size by `make`).
template <typename Make>
std::optional<xcb_window_t> wait_until_drawn(Desktop& desktop, pid_t pid, const std::vector<xcb_window_t>& known,
                                             Make make, Clock::time_point* mapped = nullptr) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    QImage expected;
    bool seen = false;
    while (Clock::now() < deadline) {
        for (xcb_window_t window : desktop.windows_of(pid)) {
            if (std::find(known.begin(), known.end(), window) != known.end()) continue;
            if (!seen && mapped) *mapped = Clock::now();
            seen = true;
            const QSize size = desktop.client_rect(window).size();
            if (expected.size() != size) expected = make(size);
            if (shows(desktop, window, expected)) return window;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return std::nullopt;
}

struct Run {
    double to_drawn_ms = 0;
    long peak_kb = 0;
    long steady_kb = 0;
};

template <typename Make>
std::optional<Run> start_and_measure(Desktop& desktop, const std::string& path, Make make) {
    Process process({path});
    const std::optional<xcb_window_t> window = wait_until_drawn(desktop, process.pid(), {}, make);
    if (!window) return std::nullopt;
    Run run;
    run.to_drawn_ms = duration<double, std::milli>(Clock::now() - process.started()).count();
    // Steady: once the start-up work has settled.
    std::this_thread::sleep_for(milliseconds(1000));
    run.peak_kb = proc_status_kb(process.pid(), "VmHWM");
    run.steady_kb = proc_status_kb(process.pid(), "VmRSS");
    desktop.close(*window);
    process.wait_for_exit(milliseconds(5000));
    return run;
}

int run(const Options& options) {
    Desktop desktop;

    // The minimal window's colour is whatever the toolkit fills it with; a
    // first run finds it.
    QRgb minimal_colour = 0;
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
        minimal_colour = desktop.grab(*window).pixel(100, 100);
        desktop.close(*window);
        minimal.wait_for_exit(milliseconds(5000));
    }
    auto program_picture = [](QSize size) { return stretched(MediaRole::start_screen_picture, size); };
    auto minimal_picture = [minimal_colour](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(minimal_colour);
        return image;
    };

    std::vector<double> program_ms, minimal_ms, program_peak, minimal_peak, program_steady, minimal_steady;
    for (int i = 0; i < options.runs; ++i) {
        const std::optional<Run> p = start_and_measure(desktop, options.program, program_picture);
        const std::optional<Run> m = start_and_measure(desktop, options.minimal, minimal_picture);
        if (!p || !m) {
            std::fprintf(stderr, "run %d: a window was never drawn\n", i + 1);
            return 1;
        }
        std::printf("run %2d: program %7.1f ms, minimal %7.1f ms\n", i + 1, p->to_drawn_ms, m->to_drawn_ms);
        program_ms.push_back(p->to_drawn_ms);
        minimal_ms.push_back(m->to_drawn_ms);
        program_peak.push_back(static_cast<double>(p->peak_kb));
        minimal_peak.push_back(static_cast<double>(m->peak_kb));
        program_steady.push_back(static_cast<double>(p->steady_kb));
        minimal_steady.push_back(static_cast<double>(m->steady_kb));
    }
    std::printf("\n(a) start-up to first complete paint, median of %d: program %.1f ms, minimal %.1f ms, "
                "ratio %.2f (target <= 1.25)\n",
                options.runs, median(program_ms), median(minimal_ms), median(program_ms) / median(minimal_ms));
    std::printf("(c) memory, median: peak VmHWM program %.1f MB, minimal %.1f MB; steady VmRSS program %.1f MB, "
                "minimal %.1f MB, difference %.1f MB (target <= 24 MB)\n",
                median(program_peak) / 1024, median(minimal_peak) / 1024, median(program_steady) / 1024,
                median(minimal_steady) / 1024, (median(program_steady) - median(minimal_steady)) / 1024);

    // Opening the lesson window, in one run of the program.
    Process program({options.program});
    const std::optional<xcb_window_t> start = wait_until_drawn(desktop, program.pid(), {}, program_picture);
    if (!start) return 1;
    auto lesson_picture = [](QSize size) { return stretched(MediaRole::lesson_page_picture, size); };
    std::vector<double> opening_ms, mapped_ms, after_release_ms, decode_ms;
    std::vector<long> rss_kb, anon_kb;
    QSize lesson_size;
    for (int i = 0; i < std::max(options.runs, 20); ++i) {
        const QPoint at = kLessonButton.center();
        // Put the pointer on the button first, so that the time counts from the click alone.
        const QPoint screen_at = desktop.client_rect(*start).topLeft() + at;
        run_command({"xdotool", "mousemove", std::to_string(screen_at.x()), std::to_string(screen_at.y())});
        // The button acts on the release; xdotool's own click holds the
        // button down for a while, which would count against the program.
        run_command({"xdotool", "mousedown", "1"});
        const Clock::time_point clicked = Clock::now();
        run_command({"xdotool", "mouseup", "1"});
        const Clock::time_point released = Clock::now();
        Clock::time_point mapped;
        const std::optional<xcb_window_t> lesson =
            wait_until_drawn(desktop, program.pid(), {*start}, lesson_picture, &mapped);
        if (!lesson) return 1;
        opening_ms.push_back(ms_since(clicked));
        mapped_ms.push_back(duration<double, std::milli>(mapped - clicked).count());
        after_release_ms.push_back(ms_since(released));
        lesson_size = desktop.client_rect(*lesson).size();
        desktop.close(*lesson);
        desktop.wait_for_window_count(program.pid(), 1, milliseconds(5000));
        rss_kb.push_back(proc_status_kb(program.pid(), "VmRSS"));
        anon_kb.push_back(proc_status_kb(program.pid(), "RssAnon"));
    }
    const std::span<const std::uint8_t> page = media_item(MediaRole::lesson_page_picture);
    for (int i = 0; i < options.runs; ++i) {
        const Clock::time_point began = Clock::now();
        const QImage image = QImage::fromData(page.data(), static_cast<int>(page.size()))
                                 .scaled(lesson_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        decode_ms.push_back(ms_since(began));
        if (image.isNull()) return 1;
    }
    std::printf("(b) opening the lesson window to first complete paint, median of %zu: %.1f ms; decoding and "
                "stretching the lesson page alone: %.1f ms; ratio %.2f (target <= 1.5)\n",
                opening_ms.size(), median(opening_ms), median(decode_ms), median(opening_ms) / median(decode_ms));
    std::printf("    counted from the end of xdotool's release instead of its start: %.1f ms\n",
                median(after_release_ms));
    std::printf("    of which from the click to the window on the screen, not yet drawn: %.1f ms\n", median(mapped_ms));
    std::printf("(c) after each opening and closing of the lesson window, VmRSS / RssAnon kB:\n");
    for (std::size_t i = 0; i < rss_kb.size(); ++i) std::printf("  %2zu: %ld / %ld\n", i + 1, rss_kb[i], anon_kb[i]);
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
        if (arg.starts_with("--runs=")) options.runs = std::max(1, std::stoi(arg.substr(7)));
    }
    if (options.program.empty() || options.minimal.empty()) {
        std::fprintf(stderr, "usage: startup_bench --program=PATH --minimal=PATH [--runs=N]\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    return viewer::e2e::run(options);
}
