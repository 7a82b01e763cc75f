#include "runtime/qt/picture_store.h"

#include <QThreadPool>

#include "runtime/qt/picture_decoder.h"

namespace viewer {

QImage make_picture(const PictureRequest& request) {
    const QImage decoded = decode_picture(request.bytes);
    if (decoded.isNull() || request.stretched_to.isEmpty()) return decoded;
    return decoded.scaled(request.stretched_to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

PictureStore::PictureStore(const std::vector<PictureRequest>& to_warm) {
    entries_.reserve(to_warm.size());
    for (const PictureRequest& request : to_warm) entries_.push_back({request, State::queued, QImage()});
    if (entries_.empty()) return;
    working_ = true;
    // On one of the toolkit's pool threads, stretching runs on that thread
    // alone instead of fanning out over the pool while the window thread
    // starts up.
    QThreadPool::globalInstance()->start([this] {
        work();
        const std::lock_guard lock(mutex_);
        working_ = false;
        changed_.notify_all();
    });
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
    for (Entry& entry : entries_)
        if (entry.state == State::queued && (later_released_ || !entry.request.later)) return &entry;
    return nullptr;
}

bool PictureStore::anything_queued() const {
    for (const Entry& entry : entries_)
        if (entry.state == State::queued) return true;
    return false;
}

void PictureStore::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        Entry* next = nullptr;
        changed_.wait(lock, [&] {
            next = next_for_thread();
            return stopping_ || next != nullptr || !anything_queued();
        });
        if (stopping_ || next == nullptr) return;
        next->state = State::making;
        lock.unlock();
        QImage made = make_picture(next->request);
        lock.lock();
        next->picture = std::move(made);
        next->state = State::made;
        changed_.notify_all();
    }
}

QImage PictureStore::picture(const PictureRequest& request) {
    std::unique_lock lock(mutex_);
    Entry* entry = find(request);
    if (entry == nullptr) {
        lock.unlock();
        return make_picture(request);
    }
    if (entry->state == State::queued) {
        entry->state = State::making;
        lock.unlock();
        QImage made = make_picture(request);
        lock.lock();
        entry->picture = made;
        entry->state = State::made;
        changed_.notify_all();
        return made;
    }
    changed_.wait(lock, [entry] { return entry->state == State::made; });
    return entry->picture;
}

}  // namespace viewer
