#include "runtime/pulse/sound_output.h"

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <sys/time.h>

#include <algorithm>
#include <optional>
#include <span>

#include "runtime/pulse/sound_format.h"
#include "runtime/wave_reader.h"

#if defined(__SANITIZE_THREAD__)
#define VIEWER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VIEWER_THREAD_SANITIZER 1
#endif
#endif

#if defined(VIEWER_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace viewer {
namespace {

// The server holds this much of the sound ahead of what is heard.  The
// feeding thread only has to run once in a while, so even a machine whose
// cores are all busy leaves it ample time.
constexpr pa_usec_t kBufferMicroseconds = 2'000'000;

// After a lost or refused connection the output tries again, first soon,
// then less and less often, so that a server that is gone for good costs
// next to nothing.
constexpr pa_usec_t kFirstRetryMicroseconds = 250'000;
constexpr pa_usec_t kLongestRetryMicroseconds = 4'000'000;

// How often the position of what has been heard is noted while a stream
// plays; a lost server leaves the sound to resume from the last note.
constexpr pa_usec_t kPositionMicroseconds = 100'000;

// The media items live for the whole run, so the server library may keep
// referring to their bytes instead of copying them, and nothing is freed.
void keep_item(void*) {}

struct Sound {
    std::span<const std::uint8_t> frames;
    DeviceFormat format{};
    bool repeat = false;
};

// The main loop's lock is taken and released inside the server library,
// which ThreadSanitizer does not see into; these tell it where the lock
// hands our data from one thread to the other.
void lock_taken([[maybe_unused]] pa_threaded_mainloop* loop) {
#if defined(VIEWER_THREAD_SANITIZER)
    __tsan_acquire(loop);
#endif
}

void lock_released([[maybe_unused]] pa_threaded_mainloop* loop) {
#if defined(VIEWER_THREAD_SANITIZER)
    __tsan_release(loop);
#endif
}

// Holds the main loop's lock on a thread other than the loop's own.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
        lock_taken(loop_);
    }
    ~LoopLock() {
        lock_released(loop_);
        pa_threaded_mainloop_unlock(loop_);
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

timeval after(pa_usec_t microseconds) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, microseconds);
    return when;
}

}  // namespace

// Everything here belongs to the main loop's thread and is touched by the
// GUI thread only under the main loop's lock, which that thread never holds
// for long: the library's calls do not block, and its replies arrive through
// the callbacks below, which the loop runs with its lock held.
struct SoundOutput::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* retry = nullptr;     // the next connection attempt, while one waits
    pa_time_event* position = nullptr;  // the next note of what has been heard
    pa_usec_t retry_pause = kFirstRetryMicroseconds;

    std::optional<Sound> sound;  // wanted, whether or not its stream exists yet; reset once heard out
    std::size_t stream_from = 0;  // the byte of the frames at which the stream began
    std::size_t at = 0;           // the next byte of the frames to hand over
    std::size_t written = 0;      // bytes handed to the stream so far
    bool drained = false;

    // The stream's last known playing position, in bytes from its start,
    // and when it was read; the server takes its own sink's latency off.
    std::optional<std::size_t> heard;
    pa_usec_t heard_when = 0;
    bool heard_playing = false;

    // The loop's callbacks run with its lock held, on its own thread.
    class InCallback {
    public:
        explicit InCallback(void* self) : connection_(static_cast<Connection*>(self)) {
            lock_taken(connection_->loop);
        }
        ~InCallback() { lock_released(connection_->loop); }
        InCallback(const InCallback&) = delete;
        InCallback& operator=(const InCallback&) = delete;
        Connection* operator->() const { return connection_; }

    private:
        Connection* connection_;
    };

    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(loop); }

    bool start() {
        loop = pa_threaded_mainloop_new();
        if (loop == nullptr) return false;
        lock_released(loop);
        if (pa_threaded_mainloop_start(loop) < 0) return false;
        return true;
    }

    ~Connection() {
        if (loop == nullptr) return;
        // The loop's thread is stopped before anything is taken down, so no
        // step still queued on it can run against a half-destroyed output.
        // The thread waits only in poll(), which stopping wakes.
        pa_threaded_mainloop_stop(loop);
        lock_taken(loop);
        drop_stream();
        drop_context();
        cancel(retry);
        pa_threaded_mainloop_free(loop);
    }

    void cancel(pa_time_event*& event) {
        if (event == nullptr) return;
        api()->time_free(event);
        event = nullptr;
    }

    // Connects after `pause`, unless an attempt already waits.  Setting up
    // the context reads settings and may query the display, so it always
    // runs on the main loop's thread rather than the GUI thread.
    void connect_after(pa_usec_t pause) {
        if (retry != nullptr) return;
        const timeval when = after(pause);
        retry = api()->time_new(api(), &when, &Connection::retry_due, this);
    }

    static void retry_due(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        InCallback connection(self);
        connection->cancel(connection->retry);
        if (!connection->sound) return;
        if (connection->ready()) {
            connection->open_stream();
        } else if (!connection->connecting()) {
            connection->drop_context();
            connection->connect();
        }
    }

    void connect() {
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lumivar");
        context = pa_context_new_with_proplist(api(), nullptr, properties);
        pa_proplist_free(properties);
        if (context == nullptr) return;
        pa_context_set_state_callback(context, &Connection::context_changed, this);
        // No server is ever started for us; without one the sound waits
        // for one to appear.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lose_server();
    }

    static void context_changed(pa_context* context, void* self) {
        InCallback connection(self);
        if (context != connection->context) return;
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                connection->retry_pause = kFirstRetryMicroseconds;
                connection->open_stream();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED: connection->lose_server(); break;
            default: break;
        }
    }

    // The server refused us, went away or dropped our stream: note where
    // the sound was, let the stream go and try again later, for as long as
    // some of the sound is still to be heard.  A failed context is freed
    // only by the next attempt, never inside its own callback.
    void lose_server() {
        if (stream != nullptr) {
            note_resume_point();
            drop_stream();
        }
        if (!sound || retry != nullptr) return;
        connect_after(retry_pause);
        retry_pause = std::min(retry_pause * 2, kLongestRetryMicroseconds);
    }

    void drop_context() {
        if (context == nullptr) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        // Closes the connection without waiting for any reply, so a server
        // that has stopped answering cannot hold the program.
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    bool ready() const { return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY; }
    bool connecting() const { return context != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); }

    void play(const Sound& wanted) {
        drop_stream();
        sound = wanted;
        stream_from = 0;
        if (ready()) {
            open_stream();
        } else if (!connecting()) {
            connect_after(0);
        }
    }

    void stop() {
        drop_stream();
        sound.reset();
    }

    void open_stream() {
        if (!sound || stream != nullptr) return;
        stream = pa_stream_new(context, "Sound", &sound->format, nullptr);
        if (stream == nullptr) return;
        at = stream_from;
        written = 0;
        drained = false;
        heard.reset();
        pa_stream_set_state_callback(stream, &Connection::stream_changed, this);
        pa_stream_set_write_callback(stream, &Connection::write_wanted, this);
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMicroseconds, &sound->format));
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            drop_stream();
            return;
        }
        const timeval when = after(kPositionMicroseconds);
        position = api()->time_new(api(), &when, &Connection::note_position, this);
    }

    void drop_stream() {
        cancel(position);
        if (stream == nullptr) return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        // The server drops what it still holds of the stream, so the sound
        // stops now, not once its buffer has been heard.
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    static void stream_changed(pa_stream* stream, void* self) {
        InCallback connection(self);
        if (stream != connection->stream) return;
        if (pa_stream_get_state(stream) == PA_STREAM_FAILED) connection->lose_server();
    }

    static void note_position(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
        InCallback connection(self);
        pa_stream* stream = connection->stream;
        if (stream == nullptr || pa_stream_get_state(stream) != PA_STREAM_READY) return;
        pa_usec_t played = 0;
        if (pa_stream_get_time(stream, &played) == 0) {
            connection->heard = pa_usec_to_bytes(played, &connection->sound->format);
            connection->heard_when = pa_rtclock_now();
            const pa_timing_info* timing = pa_stream_get_timing_info(stream);
            connection->heard_playing = timing != nullptr && timing->playing != 0;
        }
        const timeval when = after(kPositionMicroseconds);
        api->time_restart(event, &when);
    }

    // Where the sound goes on once a server answers again: where it was
    // last heard, moved on by the time since if it was playing then, but
    // never past what the server was given.  A sound heard to its end is
    // done with.
    void note_resume_point() {
        if (!sound || !heard) return;
        std::size_t played = *heard;
        if (heard_playing)
            played += pa_usec_to_bytes(pa_rtclock_now() - heard_when, &sound->format);
        played = std::min(played, written);
        const std::size_t size = sound->frames.size();
        const std::size_t reached = stream_from + played;
        if (sound->repeat) {
            stream_from = reached % size;
        } else if (reached >= size) {
            sound.reset();
        } else {
            stream_from = reached;
        }
    }

    // The server has room for `room` more bytes: hand it the next frames
    // straight from the item, wrapping round for a repeated sound so that
    // the seam has no gap.
    static void write_wanted(pa_stream* stream, std::size_t room, void* self) {
        InCallback connection(self);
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
            connection->written += part;
            room -= part;
        }
        if (!sound.repeat && connection->at == sound.frames.size() && !connection->drained) {
            // Plays out what the server holds, even a sound shorter than
            // its start threshold, then lets the stream go.
            connection->drained = true;
            if (pa_operation* draining = pa_stream_drain(stream, &Connection::drained_out, self))
                pa_operation_unref(draining);
        }
    }

    // The sound has been heard to its end: nothing is left to play, so a
    // server lost from now on is not looked for again.
    static void drained_out(pa_stream* stream, int success, void* self) {
        InCallback connection(self);
        if (stream != connection->stream || !success) return;
        connection->drop_stream();
        connection->sound.reset();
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
    LoopLock lock(connection_->loop);
    if (playable)
        connection_->play(Sound{read->frames, *format, repeat});
    else
        connection_->stop();
    return playable;
}

}  // namespace viewer
