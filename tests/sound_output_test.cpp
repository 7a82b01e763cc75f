// Sound output on a real sound server: what reaches a null sink is recorded
// from its monitor and compared with the sound's own samples.  The sink
// tests run under tests/e2e/with-null-sink.sh and are skipped where no
// server answers; the no-device test runs where none does.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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

// A level well below the tone's and the sound's, well above a silent sink's.
constexpr double kHeard = 300;

double loudest(const std::vector<double>& levels) {
    return levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
}

// Records the null sink's monitor in the sound's own format while the event
// loop runs, so that the sound output keeps being fed meanwhile.
class SinkRecorder {
public:
    // `server` in place of PULSE_SERVER, when given.
    bool start(const QString& server = {}) {
        if (!server.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("PULSE_SERVER", server);
            parec_.setProcessEnvironment(environment);
        }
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

    // Milliseconds until the recording carries sound, or -1 if it did not
    // within `patience`, a guard against waiting for ever and no measure
    // of speed.
    qint64 until_heard(int patience) {
        QElapsedTimer waited;
        waited.start();
        QByteArray recorded;
        const qsizetype window_bytes = qsizetype{kWindowFrames} * kBytesPerFrame;
        for (qsizetype checked = 0; waited.elapsed() < patience;) {
            QTest::qWait(20);
            recorded += parec_.readAllStandardOutput();
            const qsizetype whole = recorded.size() - recorded.size() % window_bytes;
            if (whole > checked &&
                loudest(envelope(reinterpret_cast<const std::uint8_t*>(recorded.constData()) + checked,
                                 static_cast<std::size_t>(whole - checked))) > kHeard)
                return waited.elapsed();
            checked = whole;
        }
        return -1;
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

// A 440 Hz tone as a 16-bit stereo WAVE, loud all through, or at `level(i)`
// in its i-th 50 ms window.
std::vector<std::uint8_t> tone_wave(int milliseconds, std::uint32_t rate = kFrameRate,
                                    const std::function<double(int)>& level = {}) {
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
        const double amplitude = level ? level(i / static_cast<int>(rate / 20)) : 8000;
        const auto sample = static_cast<std::int16_t>(amplitude * std::sin(phase));
        put(static_cast<std::uint16_t>(sample), 2);
        put(static_cast<std::uint16_t>(sample), 2);
    }
    return wave;
}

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

    // Destroying the output silences the sink at once, not after the two
    // seconds its buffer holds: once the recorder has caught up, by as long
    // as the sound took to show in the recording, the sink is silent.
    output.reset();
    recorder.record(static_cast<int>(best_delay + 1) * 50);
    EXPECT_LT(loudest(envelope(recorder.record(500))), kHeard);
}

TEST(SoundOutput, PlaysOnceOrRepeatsAndANewSoundReplacesTheOld) {
    if (!server_answers()) GTEST_SKIP() << "no sound server answers";
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.start());
    const std::vector<std::uint8_t> tone = tone_wave(300);
    SoundOutput output;

    ASSERT_TRUE(output.play(tone, true));
    // From play() to the recording: the connection, the server's start
    // threshold and the recorder's lag, which a later play() waits less.
    const qint64 lag = recorder.until_heard(10000);
    ASSERT_GE(lag, 0) << "the tone was not heard";
    recorder.record(1500);
    EXPECT_GT(loudest(envelope(recorder.record(500))), kHeard) << "a repeated sound fell silent";

    // The long introductory sound, then the short tone once in its place.
    ASSERT_TRUE(output.play(media_item(MediaRole::intro_sound), false));
    recorder.record(500);
    ASSERT_TRUE(output.play(tone, false));
    const std::vector<double> start = envelope(recorder.record(static_cast<int>(300 + lag)));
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
        const char* asked = !c.repeat ? "left out" : *c.repeat ? "true" : "false";
        ASSERT_GE(recorder.until_heard(10000), 0) << "repeat " << asked << ": the tone was not heard";
        // Four times the tone's length after it was first heard.
        recorder.record(1200);
        const std::vector<double> later = envelope(recorder.record(500));
        EXPECT_EQ(loudest(later) > kHeard, c.heard_later) << "repeat " << asked;
    }
}

// Kills the private server with SIGKILL, as a crash would, or starts it
// again on the same socket; with-null-sink.sh names the tool that does so.
bool control_server(const QStringList& action) {
    const QString control = qEnvironmentVariable("NULL_SINK_CONTROL");
    return !control.isEmpty() && QProcess::execute(control, action) == 0;
}

// Asks the server through the recorders' socket, which answers while the
// players' one is closed.
QByteArray ask_server(const QStringList& arguments) {
    QProcess pactl;
    const QString server = qEnvironmentVariable("NULL_SINK_RECORDING_SERVER");
    if (!server.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", server);
        pactl.setProcessEnvironment(environment);
    }
    pactl.start("pactl", arguments);
    return pactl.waitForFinished(5000) && pactl.exitCode() == 0 ? pactl.readAllStandardOutput() : QByteArray();
}

// How many of the server's clients are sound outputs of ours.
int our_clients() {
    return static_cast<int>(ask_server({"list", "clients"}).count("application.name = \"Lumivar\""));
}

bool sink_has_player() {
    return !ask_server({"list", "short", "sink-inputs"}).trimmed().isEmpty();
}

// Milliseconds from `from` until some stream plays into the sink, with the
// event loop running meanwhile so that a recorder keeps its samples; -1 if
// none did within `patience` milliseconds.
qint64 until_a_player(const QElapsedTimer& clock, qint64 from, qint64 patience) {
    while (!sink_has_player()) {
        if (clock.elapsed() - from > patience) return -1;
        QTest::qWait(20);
    }
    return clock.elapsed() - from;
}

// The first window of an envelope that is loud, or its size if none is.
std::size_t onset(const std::vector<double>& levels) {
    return std::find_if(levels.begin(), levels.end(), [](double level) { return level > kHeard; }) - levels.begin();
}

// The server is killed while a long sound plays and started again a few
// seconds later.  The sound must come back on its own, from where it
// was cut off; a short sound that had been heard to its end meanwhile must
// not bring its output back to the server.
TEST(SoundOutput, AfterTheServerRestartsTheSoundGoesOnFromWhereItWasCutOff) {
    if (!server_answers()) GTEST_SKIP() << "no sound server answers";
    if (qEnvironmentVariableIsEmpty("NULL_SINK_CONTROL") || qEnvironmentVariableIsEmpty("NULL_SINK_RECORDING_SERVER"))
        GTEST_SKIP() << "the server cannot be restarted here";
    // A tone whose level changes every 200 ms in a sequence that never
    // repeats, so that any stretch of it says where in the sound it lies;
    // steps of four envelope windows keep a recording whose windows fall
    // between the steps close to the sound's own envelope.
    // The introductory sound's background repeats every two seconds, which
    // is also how far ahead of the sink the output writes.
    std::uint32_t random = 1;
    std::vector<double> levels;
    for (int i = 0; i < 5 * 12; ++i) {
        random = random * 1664525u + 1013904223u;
        levels.push_back(2000 + (random >> 8) % 10000);
    }
    const std::vector<std::uint8_t> item = tone_wave(12000, kFrameRate, [&](int window) { return levels[window / 4]; });
    const std::optional<WaveSound> sound = read_wave(item);
    ASSERT_TRUE(sound.has_value());
    const std::vector<double> expected = envelope(sound->frames.data(), sound->frames.size());
    const std::vector<std::uint8_t> tone = tone_wave(300);
    QElapsedTimer clock;
    clock.start();

    auto before = std::make_unique<SinkRecorder>();
    ASSERT_TRUE(before->start());
    SoundOutput played_out;
    ASSERT_TRUE(played_out.play(tone, false));
    const std::vector<double> tone_heard = envelope(before->record(1000));
    ASSERT_GT(loudest(tone_heard), kHeard) << "the tone was not heard";
    ASSERT_FALSE(sink_has_player()) << "the tone still played after a second";

    SoundOutput output;
    const qint64 played_at = clock.elapsed();
    ASSERT_TRUE(output.play(item, false));
    // Connecting and opening the stream; the same steps follow the restart.
    const qint64 first_connect = until_a_player(clock, played_at, 10000);
    ASSERT_GE(first_connect, 0) << "the sound never reached the server";
    const std::vector<double> heard_before = envelope(before->record_sound(2500));
    const qint64 recorded_until = clock.elapsed();
    const std::size_t first_onset = onset(heard_before);
    ASSERT_LT(first_onset, heard_before.size()) << "the sound was not heard before the restart";
    // From play() until the recording carries the sound: the connection,
    // the server's start threshold and the recorder's own lag behind the sink.
    const qint64 first_heard = recorded_until - played_at - qint64(heard_before.size() - first_onset) * 50;
    EXPECT_EQ(our_clients(), 2) << "the client list does not show both outputs";

    // The server comes back closed to players until the recorder has its
    // first samples, so that the recording holds the sound's return.
    ASSERT_TRUE(control_server({"--kill-server"}));
    const qint64 killed_at = clock.elapsed();
    before.reset();
    ASSERT_TRUE(control_server({"--start-server", "--closed"}));
    SinkRecorder after;
    ASSERT_TRUE(after.start(qEnvironmentVariable("NULL_SINK_RECORDING_SERVER")));
    ASSERT_FALSE(sink_has_player()) << "something played while the server was closed";
    ASSERT_TRUE(control_server({"--open-server"}));
    const qint64 down = clock.elapsed() - killed_at;

    // Pauses that double from a quarter of a second put the first attempt
    // after the server came back at most twice the time it was down after
    // the kill, plus the first pause; connecting again then takes about as
    // long as connecting did the first time.
    const qint64 due = 2 * down + 250 + 2 * first_connect;
    const qint64 back_after = until_a_player(clock, killed_at, due);
    std::printf("server down %lld ms; the sound reached it %lld ms after play() and was back %lld ms after the "
                "kill (at most %lld)\n",
                static_cast<long long>(down), static_cast<long long>(first_connect),
                static_cast<long long>(back_after), static_cast<long long>(due));
    ASSERT_GE(back_after, 0) << "the sound did not come back within " << due << " ms of the kill";
    // The recording since the recorder's start, on to a stretch after the return.
    const std::vector<double> heard_after = envelope(after.record_sound(static_cast<int>(down + 2500)));
    const std::size_t second_onset = onset(heard_after);

    // What had been heard when the server went: the recording's last
    // stretch ends there, the kill followed at once, and the sink had
    // played up to the recorder's lag further.  What is heard afterwards
    // must be the sound from that point.  Both places are found the same
    // way, by matching a stretch against the whole sound.
    constexpr std::size_t kStretch = 30;  // 1.5 s
    constexpr std::size_t kSettle = 2;    // windows after the onset, past one only partly heard
    const auto place = [&expected](const double* stretch) {
        double best = -1;
        std::size_t best_at = 0;
        for (std::size_t at = 0; at + kStretch <= expected.size(); ++at) {
            const double r = correlation(expected.data() + at, stretch, kStretch);
            if (r > best) best = r, best_at = at;
        }
        return std::pair{static_cast<qint64>(best_at) * 50, best};
    };
    ASSERT_GE(heard_before.size(), first_onset + kStretch) << "too little was heard before the restart";
    ASSERT_GE(heard_after.size(), second_onset + kSettle + kStretch) << "too little was heard after the restart";
    const auto [last_at, last_fit] = place(heard_before.data() + heard_before.size() - kStretch);
    const auto [first_at, best] = place(heard_after.data() + second_onset + kSettle);
    const qint64 cut_at = last_at + qint64{kStretch} * 50;
    const qint64 cut_by = cut_at + (killed_at - recorded_until) + first_heard;
    const qint64 resumed_at = first_at - qint64{kSettle} * 50;
    std::printf("cut off %lld to %lld ms into the sound (correlation %.3f); went on at %lld ms (correlation %.3f)\n",
                static_cast<long long>(cut_at), static_cast<long long>(cut_by), last_fit,
                static_cast<long long>(resumed_at), best);
    EXPECT_GT(last_fit, 0.8) << "what was heard first does not sound like the sound";
    EXPECT_GT(best, 0.8) << "what came back does not sound like the sound";
    // The place is known to the envelope's window and the interval at which
    // the output notes what has been heard, a few of each either way.
    constexpr qint64 kPlaceKnownTo = 300;
    EXPECT_GE(resumed_at, cut_at - kPlaceKnownTo) << "part of the sound was heard twice";
    EXPECT_LE(resumed_at, cut_by + kPlaceKnownTo) << "the sound did not go on where it was cut off";

    // By now the playing output has connected again; the one whose sound
    // had ended has not.
    EXPECT_EQ(our_clients(), 1) << "an output whose sound had ended connected again";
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

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Without a server the output keeps trying, quietly and without spinning,
// and can be destroyed at any moment: at once after play(), with the first
// attempt still queued, or while it waits to try again.  A context built by
// a step that ran during the teardown would be reported as a leak.
TEST(SoundOutput, WithoutAServerPlayReturnsAtOnceKeepsTryingQuietlyAndEndsCleanly) {
    if (server_answers()) GTEST_SKIP() << "a sound server answers";
    CapturedStderr captured;
    for (int i = 0; i < 20; ++i) {
        SoundOutput output;
        output.play(media_item(MediaRole::intro_sound), false);
    }
    QElapsedTimer timer;
    timer.start();
    auto output = std::make_unique<SoundOutput>();
    output->play(media_item(MediaRole::intro_sound), false);
    const qint64 play_ms = timer.elapsed();
    // Long enough for the first attempts and their pauses of a quarter and
    // half a second to pass, and ends within the next, longer pause.
    constexpr int kWaited = 1200;
    const double cpu_before = cpu_seconds();
    QTest::qWait(kWaited);
    const double cpu_ms = (cpu_seconds() - cpu_before) * 1000;
    timer.restart();
    output.reset();
    const qint64 stop_ms = timer.elapsed();
    const std::string said = captured.finish();
    std::printf("play() %lld ms, destruction %lld ms, %.1f ms of processor time in %d ms of waiting\n",
                static_cast<long long>(play_ms), static_cast<long long>(stop_ms), cpu_ms, kWaited);
    // Waiting on an attempt would take a good part of the wait, and trying
    // again without a pause would keep a core busy through it.
    EXPECT_LT(play_ms, kWaited / 10);
    EXPECT_LT(stop_ms, kWaited / 10);
    EXPECT_LT(cpu_ms, kWaited / 10);
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace viewer
