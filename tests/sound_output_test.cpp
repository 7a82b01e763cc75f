// Sound output on a real sound server: what reaches a null sink is recorded
// from its monitor and compared with the sound's own samples.  The sink
// tests run under tests/e2e/with-null-sink.sh and are skipped where no
// server answers; the no-device test runs where none does.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "resources/media.h"
#include "runtime/qt/qt_runtime.h"
#include "runtime/pulse/sound_output.h"
#include "runtime/wave_reader.h"

namespace viewer {
namespace {

constexpr int kFrameRate = 11025;
constexpr int kBytesPerFrame = 4;
// Envelope windows of 50 ms.
constexpr int kWindowFrames = kFrameRate / 20;

bool server_answers() {
    QProcess pactl;
    pactl.start("pactl", {"info"});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

// Root-mean-square level of each 50 ms window of 16-bit stereo frames.
std::vector<double> envelope(const std::uint8_t* bytes, std::size_t size) {
    std::vector<double> levels;
    const std::size_t window_bytes = std::size_t{kWindowFrames} * kBytesPerFrame;
    for (std::size_t start = 0; start + window_bytes <= size; start += window_bytes) {
        double sum = 0;
        for (std::size_t at = start; at < start + window_bytes; at += 2) {
            const auto sample = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
            sum += static_cast<double>(sample) * sample;
        }
        levels.push_back(std::sqrt(sum / (window_bytes / 2)));
    }
    return levels;
}

double correlation(const double* a, const double* b, std::size_t n) {
    double mean_a = 0, mean_b = 0;
    for (std::size_t i = 0; i < n; ++i) mean_a += a[i], mean_b += b[i];
    mean_a /= n, mean_b /= n;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += (a[i] - mean_a) * (b[i] - mean_b);
        aa += (a[i] - mean_a) * (a[i] - mean_a);
        bb += (b[i] - mean_b) * (b[i] - mean_b);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

double loudest(const std::vector<double>& levels) {
    return levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
}

// Records the null sink's monitor in the sound's own format while the event
// loop runs, so that the sound output keeps being fed meanwhile.
class SinkRecorder {
public:
    bool start() {
        parec_.start("parec", {"-d", "viewer_sink.monitor", "--raw", "--format=s16le", "--rate=11025",
                               "--channels=2", "--latency-msec=20"});
        if (!parec_.waitForStarted(5000)) return false;
        // The monitor stream takes a moment to connect; its first bytes say it is up.
        QElapsedTimer waited;
        waited.start();
        while (parec_.readAllStandardOutput().isEmpty()) {
            if (waited.elapsed() > 10000) return false;
            QTest::qWait(20);
        }
        return true;
    }

    // What reached the sink during the next milliseconds.
    QByteArray record(int milliseconds) {
        QTest::qWait(milliseconds);
        return parec_.readAllStandardOutput();
    }

    // The next milliseconds of sound, however long the monitor takes to deliver them.
    QByteArray record_sound(int milliseconds) {
        const qsizetype wanted = qsizetype{kFrameRate} * kBytesPerFrame * milliseconds / 1000;
        QByteArray sound;
        QElapsedTimer waited;
        waited.start();
        while (sound.size() < wanted && waited.elapsed() < 3 * milliseconds) {
            QTest::qWait(20);
            sound += parec_.readAllStandardOutput();
        }
        return sound;
    }

    ~SinkRecorder() {
        parec_.terminate();
        if (!parec_.waitForFinished(3000)) parec_.kill();
        parec_.waitForFinished(3000);
    }

private:
    QProcess parec_;
};

std::vector<double> envelope(const QByteArray& recorded) {
    return envelope(reinterpret_cast<const std::uint8_t*>(recorded.constData()),
                    static_cast<std::size_t>(recorded.size()));
}

// A short 440 Hz tone, loud all through, as a 16-bit stereo WAVE.
std::vector<std::uint8_t> tone_wave(int milliseconds, std::uint32_t rate = kFrameRate) {
    const int frames = static_cast<int>(rate * milliseconds / 1000);
    std::vector<std::uint8_t> wave;
    const auto put = [&wave](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wave.push_back(static_cast<std::uint8_t>(value >> 8 * i));
    };
    const auto tag = [&wave](const char* text) {
        for (int i = 0; i < 4; ++i) wave.push_back(static_cast<std::uint8_t>(text[i]));
    };
    tag("RIFF");
    put(36 + frames * kBytesPerFrame, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(rate, 4);
    put(rate * kBytesPerFrame, 4);
    put(kBytesPerFrame, 2);
    put(16, 2);
    tag("data");
    put(frames * kBytesPerFrame, 4);
    for (int i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * 440 * i / rate;
        const auto sample = static_cast<std::int16_t>(8000 * std::sin(phase));
        put(static_cast<std::uint16_t>(sample), 2);
        put(static_cast<std::uint16_t>(sample), 2);
    }
    return wave;
}

// A level well below the tone's and the sound's, well above a silent sink's.
constexpr double kHeard = 300;

TEST(SoundOutput, IntroductorySoundReachesTheSinkWhilePlayHasLongReturned) {
    if (!server_answers()) GTEST_SKIP() << "no sound server answers";
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.start());

    const MediaBytes item = media_item(MediaRole::intro_sound);
    const std::optional<WaveSound> sound = read_wave(item);
    ASSERT_TRUE(sound.has_value());
    auto output = std::make_unique<SoundOutput>();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(output->play(item, false));
    const qint64 play_ms = timer.elapsed();
    // A play() that waited for the end would have taken the sound's whole length.
    EXPECT_LT(play_ms, sound->seconds() * 1000 / 10);
    std::printf("play() returned after %lld ms\n", static_cast<long long>(play_ms));

    const std::vector<double> heard = envelope(recorder.record_sound(4000));
    const std::vector<double> expected = envelope(sound->frames.data(), sound->frames.size());
    ASSERT_GE(heard.size(), 60u);

    // The sound starts some way into the recording; find where it lines up best.
    double best = -1;
    std::size_t best_delay = 0;
    for (std::size_t delay = 0; delay + 40 <= heard.size(); ++delay) {
        const double r = correlation(heard.data() + delay, expected.data(), heard.size() - delay);
        if (r > best) best = r, best_delay = delay;
    }
    std::printf("envelope correlation %.3f with the sound starting %zu ms into the recording\n", best,
                best_delay * 50);
    EXPECT_GT(best, 0.8);
    // Sound still arrives in the recording's last second, long after play() returned.
    const std::vector<double> last_second(heard.end() - 20, heard.end());
    EXPECT_GT(loudest(last_second), kHeard);

    // Destroying the output silences the sink at once, not after its buffer has run out.
    output.reset();
    recorder.record(200);
    EXPECT_LT(loudest(envelope(recorder.record(500))), kHeard);
}

TEST(SoundOutput, PlaysOnceOrRepeatsAndANewSoundReplacesTheOld) {
    if (!server_answers()) GTEST_SKIP() << "no sound server answers";
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.start());
    const std::vector<std::uint8_t> tone = tone_wave(300);
    SoundOutput output;

    ASSERT_TRUE(output.play(tone, true));
    recorder.record(1500);
    EXPECT_GT(loudest(envelope(recorder.record(500))), kHeard) << "a repeated sound fell silent";

    // The long introductory sound, then the short tone once in its place.
    ASSERT_TRUE(output.play(media_item(MediaRole::intro_sound), false));
    recorder.record(500);
    ASSERT_TRUE(output.play(tone, false));
    const std::vector<double> start = envelope(recorder.record(300));
    recorder.record(1000);
    EXPECT_GT(loudest(start), kHeard);
    EXPECT_LT(loudest(envelope(recorder.record(500))), kHeard) << "sound after a single play, or the old one";
}

TEST(SoundOutput, PlayingTheSoundThroughTheRunTimeLeavesRepeatOffUnlessAsked) {
    if (!server_answers()) GTEST_SKIP() << "no sound server answers";
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.start());
    const std::vector<std::uint8_t> tone = tone_wave(300);
    struct Case {
        std::optional<bool> repeat;
        bool heard_later;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{false, false}, Case{true, true}}) {
        QtRuntime runtime;
        ASSERT_TRUE(runtime.play_sound(tone, c.repeat));
        const std::vector<double> start = envelope(recorder.record(300));
        recorder.record(1200);
        const std::vector<double> later = envelope(recorder.record(500));
        const char* asked = !c.repeat ? "left out" : *c.repeat ? "true" : "false";
        EXPECT_GT(loudest(start), kHeard) << "repeat " << asked << ": the tone was not heard";
        EXPECT_EQ(loudest(later) > kHeard, c.heard_later) << "repeat " << asked;
    }
}

TEST(SoundOutput, WavesTheOutputCannotPlayPlayNothing) {
    std::vector<std::uint8_t> three_channels = tone_wave(100);
    three_channels[22] = 3;  // three channels against a block align of 4
    for (const std::vector<std::uint8_t>& wave : {three_channels, std::vector<std::uint8_t>{}, tone_wave(2000, 40),
                                                  tone_wave(20000, 1)}) {
        SoundOutput output;
        EXPECT_FALSE(output.play(wave, false));
    }
}

// Stands stderr in for a file while it lives, and gives back what was written.
class CapturedStderr {
public:
    CapturedStderr() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    std::string finish() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(file_);
        return text;
    }

private:
    std::FILE* file_;
    int saved_;
};

TEST(SoundOutput, WithoutAServerPlayReturnsAtOnceAndNothingIsSaid) {
    if (server_answers()) GTEST_SKIP() << "a sound server answers";
    CapturedStderr captured;
    QElapsedTimer timer;
    timer.start();
    auto output = std::make_unique<SoundOutput>();
    output->play(media_item(MediaRole::intro_sound), false);
    const qint64 play_ms = timer.elapsed();
    // Long enough for the connection to be tried and given up.
    QTest::qWait(500);
    timer.restart();
    output.reset();
    const qint64 stop_ms = timer.elapsed();
    const std::string said = captured.finish();
    EXPECT_LT(play_ms, 100);
    EXPECT_LT(stop_ms, 100);
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace viewer
