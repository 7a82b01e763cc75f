#include "runtime/qt/sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>
#include <span>

#include "runtime/wave_reader.h"

namespace viewer {
namespace {

// The device is fed from the GUI thread, so its buffer has to outlast the
// longest pause of that thread, such as decoding a large picture.
constexpr int kBufferMilliseconds = 500;

QAudioFormat audio_format(const WaveFormat& wave) {
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(wave.frame_rate));
    format.setChannelCount(wave.channels);
    format.setSampleFormat(wave.bits_per_sample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    return format;
}

// Hands the sink the sample frames straight from the media item.  A
// repeated sound wraps round inside the reader, so the sink never runs dry
// and never has to be restarted, which leaves no gap at the seam.
class FrameSource final : public QIODevice {
public:
    FrameSource(std::span<const std::uint8_t> frames, bool repeat) : frames_(frames), repeat_(repeat) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return static_cast<qint64>(repeat_ ? frames_.size() : frames_.size() - at_);
    }
    bool atEnd() const override { return !repeat_ && at_ == frames_.size(); }

protected:
    qint64 readData(char* data, qint64 most) override {
        std::size_t done = 0;
        const auto wanted = static_cast<std::size_t>(most);
        while (done < wanted) {
            if (at_ == frames_.size()) {
                if (!repeat_) break;
                at_ = 0;
            }
            const std::size_t part = std::min(wanted - done, frames_.size() - at_);
            std::memcpy(data + done, frames_.data() + at_, part);
            done += part;
            at_ += part;
        }
        return static_cast<qint64>(done);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::span<const std::uint8_t> frames_;
    std::size_t at_ = 0;
    bool repeat_;
};

}  // namespace

struct SoundOutput::Playing {
    FrameSource source;
    std::unique_ptr<QAudioSink> sink;

    Playing(std::span<const std::uint8_t> frames, bool repeat) : source(frames, repeat) {}

    ~Playing() {
        if (!sink) return;
        // reset() drops what the device still holds, so the sound ends now
        // rather than after the buffered part has been heard.
        sink->reset();
        sink->stop();
    }
};

SoundOutput::SoundOutput() = default;
SoundOutput::~SoundOutput() = default;

bool SoundOutput::play(MediaBytes wave, bool repeat) {
    playing_.reset();
    const std::optional<WaveSound> sound = read_wave(wave);
    if (!sound || sound->frames.empty()) return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    const QAudioFormat format = audio_format(sound->format);
    if (!device.isFormatSupported(format)) return false;

    auto playing = std::make_unique<Playing>(sound->frames, repeat);
    if (!playing->source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    playing->sink = std::make_unique<QAudioSink>(device, format);
    playing->sink->setBufferSize(format.bytesForDuration(kBufferMilliseconds * 1000));
    playing->sink->start(&playing->source);
    if (playing->sink->error() != QAudio::NoError) return false;
    playing_ = std::move(playing);
    return true;
}

}  // namespace viewer
