/*
 * Keeps each given picture decoded at most once, shared between one background thread and any
 * caller. All state sits behind mutex_, and every change is announced on changed_. An entry moves
 * from queued to decoding to decoded, and whoever marks it decoding does the work with the lock
 * released. Entries marked later are held back until release_later().
 */
#include "runtime/qt/picture_store.h"

#include <algorithm>

#include "runtime/qt/picture_decoder.h"

namespace viewer {

// A null image or empty size comes back unchanged; otherwise the aspect ratio is ignored, so
// 640x480 asked as 800x300 fills 800x300 exactly.
QImage stretched_picture(const QImage& decoded, QSize size) {
    if (decoded.isNull() || size.isEmpty()) return decoded;
    return decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

PictureStore::PictureStore(std::span<const PictureToDecode> pictures) {
    entries_.reserve(pictures.size());
    for (const PictureToDecode& picture : pictures)
        entries_.push_back({.bytes = picture.bytes, .later = !picture.before_first_paint});
    // With no entries no thread starts, and stop() then skips the join because thread_ is not
    // joinable.
    if (!entries_.empty()) thread_ = std::thread([this] { work(); });
}

PictureStore::~PictureStore() {
    stop();
}

void PictureStore::release_later() {
    const std::lock_guard lock(mutex_);
    later_released_ = true;
    changed_.notify_all();
}

void PictureStore::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

// Entries match by address and length, not content, so equal bytes held elsewhere miss and are
// decoded afresh.
PictureStore::Entry* PictureStore::find(MediaBytes bytes) {
    for (Entry& entry : entries_)
        if (entry.bytes.data() == bytes.data() && entry.bytes.size() == bytes.size()) return &entry;
    return nullptr;
}

PictureStore::Entry* PictureStore::next_for_thread() {
    for (Entry& entry : entries_)
        if (entry.state == State::queued && (later_released_ || !entry.later)) return &entry;
    return nullptr;
}

void PictureStore::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Entry* next = nullptr;
        // stopping_ is tested first so that next stays null and the thread returns. It also
        // returns once nothing is queued, for example after callers took every remaining entry.
        changed_.wait(lock, [&] { return stopping_ || (next = next_for_thread()) != nullptr ||
                                         std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) {
                                             return e.state == State::queued;
                                         }); });
        if (next == nullptr) return;
        next->state = State::decoding;
        // next stays valid while unlocked because entries_ is never resized.
        lock.unlock();
        QImage picture = decode_picture(next->bytes);
        lock.lock();
        next->picture = std::move(picture);
        next->state = State::decoded;
        changed_.notify_all();
    }
}

const QImage& PictureStore::decoded(Entry& entry, std::unique_lock<std::mutex>& lock) {
    // A queued entry is taken here rather than left for the thread, so a caller never waits behind
    // other pictures.
    changed_.wait(lock, [&entry] { return entry.state != State::decoding; });
    if (entry.state == State::queued) {
        entry.state = State::decoding;
        lock.unlock();
        QImage picture = decode_picture(entry.bytes);
        lock.lock();
        entry.picture = std::move(picture);
        entry.state = State::decoded;
        changed_.notify_all();
    }
    return entry.picture;
}

QImage PictureStore::decoded(MediaBytes bytes) {
    std::unique_lock lock(mutex_);
    Entry* entry = find(bytes);
    if (entry == nullptr) {
        lock.unlock();
        return decode_picture(bytes);
    }
    return decoded(*entry, lock);
}

QImage PictureStore::stretched(MediaBytes bytes, QSize size) {
    std::unique_lock lock(mutex_);
    Entry* entry = find(bytes);
    if (entry == nullptr) {
        lock.unlock();
        return stretched_picture(decode_picture(bytes), size);
    }
    // Copied while the lock is held; the scaling then runs unlocked.
    const QImage picture = decoded(*entry, lock);
    lock.unlock();
    return stretched_picture(picture, size);
}

}  // namespace viewer
