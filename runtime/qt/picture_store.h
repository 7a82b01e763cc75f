#pragma once

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "runtime/runtime.h"

namespace viewer {

// A picture as a window shows it: decoded, then stretched to `stretched_to`
// unless that is empty.
struct PictureRequest {
    MediaBytes bytes;
    QSize stretched_to;
    // Made only once release_later() has been called, so that it does not
    // compete with the first paint.
    bool later = false;
};

// Decodes and stretches as the windows always have: a null image for bytes
// that are not a picture.
QImage make_picture(const PictureRequest& request);

// Pictures made once per run, away from the window thread, and handed to
// every window built afterwards.  Only the pictures it is given to warm are
// kept, and their bytes must outlive it; any other picture is made afresh
// each time it is asked for.  The work runs on one of the toolkit's pool
// threads and gives it back once every picture is made; stop() ends it early.
class PictureStore {
public:
    explicit PictureStore(const std::vector<PictureRequest>& to_warm = {});
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    void release_later();

    // Waits for a picture that the thread is making, and makes one here that
    // it has not begun, rather than wait behind another.
    QImage picture(const PictureRequest& request);

    // Lets the thread finish the picture it is making, drops the others, and
    // waits until it has let go of the store.
    void stop();

private:
    enum class State { queued, making, made };
    struct Entry {
        PictureRequest request;
        State state = State::queued;
        QImage picture;
    };

    void work();
    Entry* find(const PictureRequest& request);
    Entry* next_for_thread();
    bool anything_queued() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Never resized after construction, so the thread may hold pointers into it.
    std::vector<Entry> entries_;
    bool later_released_ = false;
    bool stopping_ = false;
    bool working_ = false;
};

}  // namespace viewer
