#pragma once

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "runtime/qt/open_qt_runtime.h"
#include "runtime/runtime.h"

namespace viewer {

// Stretches a decoded picture as the windows always have; an empty size
// leaves it as it is.
QImage stretched_picture(const QImage& decoded, QSize size);

// The program's pictures, each decoded once per run on a thread of its own,
// and handed to every window built afterwards.  The pictures needed for the
// first paint are decoded at once, the others only after release_later(), so
// that they do not compete with it.  Bytes it was not given are decoded
// afresh each time.  The bytes must outlive the store.
class PictureStore {
public:
    explicit PictureStore(std::span<const PictureToDecode> pictures = {});
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    void release_later();

    // The picture as decoded, a null image for bytes that are not a picture.
    // Waits for a picture that the thread is decoding, and decodes one here
    // that it has not begun rather than wait behind another.
    QImage decoded(MediaBytes bytes);

    // The picture stretched to `size` (in device pixels), here.
    QImage stretched(MediaBytes bytes, QSize size);

    // Lets the thread finish the picture it is decoding, drops the others,
    // and waits for the thread to end.
    void stop();

private:
    enum class State { queued, decoding, decoded };
    struct Entry {
        MediaBytes bytes;
        bool later = false;
        State state = State::queued;
        QImage picture{};
    };

    // With mutex_ held.
    Entry* find(MediaBytes bytes);
    Entry* next_for_thread();
    void work();
    // Returns the entry's picture once it has been decoded, here if need be.
    const QImage& decoded(Entry& entry, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    // Never resized after construction, so the thread may hold pointers into it.
    std::vector<Entry> entries_;
    bool later_released_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace viewer
