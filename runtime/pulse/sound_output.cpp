#include "runtime/pulse/sound_output.h"

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <optional>
#include <span>

#include "runtime/pulse/sound_format.h"
#include "runtime/wave_reader.h"

namespace viewer {
namespace {

// The server holds this much of the sound ahead of what is heard.  The
// feeding thread only has to run once in a while, so even a machine whose
// cores are all busy leaves it ample time.
constexpr pa_usec_t kBufferMicroseconds = 2'000'000;

// The media items live for the whole run, so the server library may keep
// referring to their bytes instead of copying them, and nothing is freed.
void keep_item(void*) {}

struct Sound {
    std::span<const std::uint8_t> frames;
    DeviceFormat format{};
    bool repeat = false;
};

}  // namespace

// Everything here belongs to the main loop's thread and is touched by the
// GUI thread only under the main loop's lock, which that thread never holds
// for long: the library's calls do not block, and its replies arrive through
// the callbacks below.
struct SoundOutput::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::optional<Sound> sound;  // wanted, whether or not its stream exists yet
    std::size_t at = 0;          // the next byte of the frames to hand over
    bool drained = false;

    bool start() {
        loop = pa_threaded_mainloop_new();
        if (loop == nullptr) return false;
        if (pa_threaded_mainloop_start(loop) < 0) return false;
        // Setting up the context reads settings and may query the display,
        // so it runs on the main loop's thread rather than the GUI thread.
        pa_threaded_mainloop_lock(loop);
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop), &Connection::connect, this);
        pa_threaded_mainloop_unlock(loop);
        return true;
    }

    ~Connection() {
        if (loop == nullptr) return;
        pa_threaded_mainloop_lock(loop);
        drop_stream();
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            // Closes the connection without waiting for any reply, so a
            // server that has stopped answering cannot hold the program.
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        pa_threaded_mainloop_unlock(loop);
        // The thread waits only in poll(), which stopping wakes.
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    static void connect(pa_mainloop_api*, void* self) {
        auto* connection = static_cast<Connection*>(self);
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lumivar");
        connection->context = pa_context_new_with_proplist(
            pa_threaded_mainloop_get_api(connection->loop), nullptr, properties);
        pa_proplist_free(properties);
        if (connection->context == nullptr) return;
        pa_context_set_state_callback(connection->context, &Connection::context_changed, connection);
        // No server is ever started for us; without one the sound stays silent.
        pa_context_connect(connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }

    static void context_changed(pa_context* context, void* self) {
        auto* connection = static_cast<Connection*>(self);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY: connection->open_stream(); break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED: connection->drop_stream(); break;
            default: break;
        }
    }

    bool ready() const { return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY; }

    void play(const Sound& wanted) {
        drop_stream();
        sound = wanted;
        at = 0;
        drained = false;
        if (ready()) open_stream();
    }

    void stop() {
        drop_stream();
        sound.reset();
    }

    void open_stream() {
        if (!sound || stream != nullptr) return;
        stream = pa_stream_new(context, "Sound", &sound->format, nullptr);
        if (stream == nullptr) return;
        pa_stream_set_write_callback(stream, &Connection::write_wanted, this);
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMicroseconds, &sound->format));
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        if (pa_stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            drop_stream();
    }

    void drop_stream() {
        if (stream == nullptr) return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        // The server drops what it still holds of the stream, so the sound
        // stops now, not once its buffer has been heard.
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    // The server has room for `room` more bytes: hand it the next frames
    // straight from the item, wrapping round for a repeated sound so that
    // the seam has no gap.
    static void write_wanted(pa_stream* stream, std::size_t room, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (stream != connection->stream || !connection->sound) return;
        const Sound& sound = *connection->sound;
        const std::size_t frame = pa_frame_size(&sound.format);
        room -= room % frame;
        while (room > 0 && !connection->drained) {
            if (connection->at == sound.frames.size()) {
                if (!sound.repeat) break;
                connection->at = 0;
            }
            const std::size_t part = std::min(room, sound.frames.size() - connection->at);
            if (pa_stream_write(stream, sound.frames.data() + connection->at, part, &keep_item, 0,
                                PA_SEEK_RELATIVE) < 0)
                return;
            connection->at += part;
            room -= part;
        }
        if (!sound.repeat && connection->at == sound.frames.size() && !connection->drained) {
            // Plays out what the server holds, even a sound shorter than
            // its start threshold, then lets the stream go.
            connection->drained = true;
            if (pa_operation* draining = pa_stream_drain(stream, &Connection::drained_out, connection))
                pa_operation_unref(draining);
        }
    }

    static void drained_out(pa_stream* stream, int, void* self) {
        auto* connection = static_cast<Connection*>(self);
        if (stream == connection->stream) connection->drop_stream();
    }
};

SoundOutput::SoundOutput() = default;
SoundOutput::~SoundOutput() = default;

bool SoundOutput::play(MediaBytes wave, bool repeat) {
    const std::optional<WaveSound> read = read_wave(wave);
    const std::optional<DeviceFormat> format = read ? device_format(read->format) : std::nullopt;
    const bool playable = format && !read->frames.empty();
    if (!connection_) {
        if (!playable) return false;
        auto connection = std::make_unique<Connection>();
        if (!connection->start()) return false;
        connection_ = std::move(connection);
    }
    pa_threaded_mainloop_lock(connection_->loop);
    if (playable)
        connection_->play(Sound{read->frames, *format, repeat});
    else
        connection_->stop();
    pa_threaded_mainloop_unlock(connection_->loop);
    return playable;
}

}  // namespace viewer
