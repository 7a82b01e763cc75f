// Decoding each built-in picture and stretching it to what shows it, side by
// side with libjpeg-turbo's djpeg decoding the same file, in one run.  djpeg
// runs as a process, so a tiny picture's djpeg run is timed as well: its
// time is the cost of starting the process, to be taken off the others.
//
// Run: picture_bench [--benchmark_repetitions=N]

#include <QImage>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "resources/media.h"
#include "windows/windows.h"
#include "runtime/qt/picture_decoder.h"
#include "runtime/window_frame.h"

extern char** environ;

namespace viewer {
namespace {

struct BackgroundPicture {
    const char* name;
    MediaRole role;
    const WindowDescription* window;
};

const BackgroundPicture kBackgrounds[] = {
    {"start_screen", MediaRole::start_screen_picture, &kStartWindow},
    {"lesson_page", MediaRole::lesson_page_picture, &kLessonWindow},
    {"about_backdrop", MediaRole::about_backdrop_picture, &kAboutWindow},
};

// The picture buttons draw their pictures unscaled, so only decoding is timed for them.
const std::pair<const char*, MediaRole> kButtonPictures[] = {
    {"about_banner", MediaRole::about_banner_picture},
    {"about_badge", MediaRole::about_badge_picture},
};

// An 8 x 8 grey baseline JPEG, about the least work djpeg can be given.
std::string tiny_jpeg_file() {
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    const std::string path = "/tmp/picture_bench_tiny.jpg";
    grey.save(QString::fromStdString(path), "JPEG");
    return path;
}

std::string write_temporary(const std::string& name, MediaBytes bytes) {
    const std::string path = "/tmp/picture_bench_" + name + ".jpg";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool run_djpeg(const std::string& path) {
    const char* arguments[] = {"djpeg", "-ppm", "-outfile", "/dev/null", path.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "djpeg", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void decode_and_stretch(benchmark::State& state, MediaRole role, QSize target) {
    const MediaBytes bytes = media_item(role);
    for (auto _ : state) {
        const QImage shown =
            decode_picture(bytes).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

void decode_only(benchmark::State& state, MediaRole role) {
    const MediaBytes bytes = media_item(role);
    for (auto _ : state) {
        const QImage decoded = decode_picture(bytes);
        benchmark::DoNotOptimize(decoded.constBits());
    }
}

void djpeg(benchmark::State& state, std::string path) {
    for (auto _ : state)
        if (!run_djpeg(path)) state.SkipWithError("djpeg did not run");
}

// Prints, after the usual table, each picture's time against djpeg's, both
// as measured and with djpeg's process start taken off.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const double start = times_["djpeg/process_start"];
        std::printf("\n%-16s %14s %12s %18s %12s %22s\n", "picture", "ours (ms)", "djpeg (ms)",
                    "ours / djpeg", "djpeg-start", "ours / (djpeg-start)");
        for (const BackgroundPicture& picture : kBackgrounds) {
            const double ours = times_[std::string("decode_and_stretch/") + picture.name];
            const double theirs = times_[std::string("djpeg/") + picture.name];
            std::printf("%-16s %14.2f %12.2f %18.2f %12.2f %22.2f\n", picture.name, ours, theirs,
                        ours / theirs, theirs - start, ours / (theirs - start));
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace viewer

int main(int argc, char** argv) {
    using namespace viewer;
    benchmark::Initialize(&argc, argv);
    for (const BackgroundPicture& picture : kBackgrounds) {
        const ClientSize client = client_size(*picture.window);
        benchmark::RegisterBenchmark((std::string("decode_and_stretch/") + picture.name).c_str(),
                                     decode_and_stretch, picture.role, QSize(client.width, client.height))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("djpeg/") + picture.name).c_str(), djpeg,
                                     write_temporary(picture.name, media_item(picture.role)))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("djpeg/process_start", djpeg, tiny_jpeg_file())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const auto& [name, role] : kButtonPictures)
        benchmark::RegisterBenchmark((std::string("decode/") + name).c_str(), decode_only, role)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
