#pragma once

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/window_frame.h"

namespace viewer {

// A picture as a window shows it: decoded, then stretched to `stretched_to`
// unless that is empty.
struct PictureRequest {
    MediaBytes bytes;
    QSize stretched_to{};
    // Made only once release_later() has been called, so that it does not
    // compete with the first paint.
    bool later = false;
    // The window whose client area a warmed picture is stretched over: its
    // size then follows the frame, the fixed allowance until set_frame()
    // reports the window manager's.
    const WindowDescription* stretched_over = nullptr;
};

// Decodes and stretches as the windows always have: a null image for bytes
// that are not a picture.
QImage make_picture(const PictureRequest& request);

// Pictures made once per run, away from the window thread, and handed to
// every window built afterwards.  Only the pictures it is given to warm are
// kept, and their bytes must outlive it; any other picture is made afresh
// each time it is asked for.  The work runs on one of the toolkit's pool
// threads, and gives the thread back whenever nothing is ready to be made,
// since the toolkit's own stretching may need it; stop() ends it early.
class PictureStore {
public:
    explicit PictureStore(const std::vector<PictureRequest>& to_warm = {});
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    void release_later();

    // The frame that the window manager draws round the windows, once a
    // window has been built: the client areas that warmed pictures are
    // stretched over follow it.  Until then they assume the fixed allowance.
    void set_frame(const FrameExtents& frame);

    // Waits for a picture that the thread is making, and makes (or finishes)
    // one here that it has not begun, rather than wait behind another.
    QImage picture(const PictureRequest& request);

    // Lets the thread finish the picture it is making, drops the others, and
    // waits until it has let go of the store.
    void stop();

private:
    // A picture for a window's client area waits, decoded, for the frame
    // before it is stretched.
    enum class State { queued, making, decoded, made };
    struct Entry {
        PictureRequest request;
        State state = State::queued;
        QImage picture{};  // decoded only, while the state says so
        QSize made_at{};
    };

    // Both with mutex_ held.
    void size_for(const FrameExtents& frame);
    void start_working();
    void work();
    Entry* find(const PictureRequest& request);
    Entry* next_for_thread();

    std::mutex mutex_;
    std::condition_variable changed_;
    // Never resized after construction, so the thread may hold pointers into it.
    std::vector<Entry> entries_;
    bool later_released_ = false;
    bool frame_known_ = false;
    bool stopping_ = false;
    bool working_ = false;
};

}  // namespace viewer
