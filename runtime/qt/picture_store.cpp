#include "runtime/qt/picture_store.h"

#include <QThreadPool>

#include <utility>

#include "runtime/qt/picture_decoder.h"

namespace viewer {
namespace {

QImage stretched(const QImage& decoded, QSize size) {
    if (decoded.isNull() || size.isEmpty()) return decoded;
    return decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage make_picture(const PictureRequest& request) {
    return stretched(decode_picture(request.bytes), request.stretched_to);
}

PictureStore::PictureStore(const std::vector<PictureRequest>& to_warm) {
    entries_.reserve(to_warm.size());
    for (const PictureRequest& request : to_warm) entries_.push_back({.request = request});
    const std::lock_guard lock(mutex_);
    size_for(kFallbackFrame);
    start_working();
}

void PictureStore::size_for(const FrameExtents& frame) {
    for (Entry& entry : entries_) {
        if (entry.request.stretched_over == nullptr) continue;
        const ClientSize client = client_size(*entry.request.stretched_over, frame);
        entry.request.stretched_to = QSize(client.width, client.height);
    }
}

PictureStore::~PictureStore() {
    stop();
}

void PictureStore::start_working() {
    if (working_ || stopping_ || next_for_thread() == nullptr) return;
    working_ = true;
    // On one of the toolkit's pool threads, stretching runs on that thread
    // alone instead of fanning out over the pool while the window thread
    // starts up.
    QThreadPool::globalInstance()->start([this] { work(); });
}

void PictureStore::release_later() {
    const std::lock_guard lock(mutex_);
    later_released_ = true;
    start_working();
}

void PictureStore::set_frame(const FrameExtents& frame) {
    const std::lock_guard lock(mutex_);
    frame_known_ = true;
    size_for(frame);
    start_working();
}

void PictureStore::stop() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !working_; });
}

PictureStore::Entry* PictureStore::find(const PictureRequest& request) {
    for (Entry& entry : entries_)
        if (entry.request.bytes.data() == request.bytes.data() &&
            entry.request.bytes.size() == request.bytes.size() &&
            entry.request.stretched_to == request.stretched_to)
            return &entry;
    return nullptr;
}

PictureStore::Entry* PictureStore::next_for_thread() {
    for (Entry& entry : entries_) {
        if (entry.state == State::queued && (later_released_ || !entry.request.later)) return &entry;
        if (entry.state == State::decoded && frame_known_) return &entry;
    }
    return nullptr;
}

void PictureStore::work() {
    std::unique_lock lock(mutex_);
    while (Entry* next = stopping_ ? nullptr : next_for_thread()) {
        QImage decoded;
        if (next->state == State::decoded) {
            decoded = std::exchange(next->picture, QImage());
            next->state = State::making;
        } else {
            next->state = State::making;
            lock.unlock();
            decoded = decode_picture(next->request.bytes);
            lock.lock();
            if (next->request.stretched_over != nullptr && !frame_known_) {
                next->picture = std::move(decoded);
                next->state = State::decoded;
                changed_.notify_all();
                continue;
            }
        }
        const QSize size = next->request.stretched_to;
        lock.unlock();
        QImage made = stretched(decoded, size);
        lock.lock();
        next->picture = std::move(made);
        next->made_at = size;
        next->state = State::made;
        changed_.notify_all();
    }
    working_ = false;
    changed_.notify_all();
}

QImage PictureStore::picture(const PictureRequest& request) {
    std::unique_lock lock(mutex_);
    Entry* entry = find(request);
    if (entry == nullptr) {
        lock.unlock();
        return make_picture(request);
    }
    changed_.wait(lock, [entry] { return entry->state != State::making; });
    if (entry->state == State::made && entry->made_at == request.stretched_to) return entry->picture;
    // Not begun, only decoded, or made for another frame: made here, and
    // kept at this size.  Not under the lock, as the toolkit may stretch on
    // pool threads that the store's own work is waiting for.
    const QImage decoded = entry->state == State::decoded ? std::exchange(entry->picture, QImage()) : QImage();
    entry->state = State::making;
    lock.unlock();
    QImage made = decoded.isNull() ? make_picture(request) : stretched(decoded, request.stretched_to);
    lock.lock();
    entry->picture = made;
    entry->made_at = request.stretched_to;
    entry->state = State::made;
    changed_.notify_all();
    return made;
}

}  // namespace viewer
