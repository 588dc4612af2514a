// Subscription handles: see Cancellable.h.
#include "platform/rx/Cancellable.h"

namespace rx {

Cancellable& Cancellable::operator=(Cancellable&& other) noexcept {
    if (this != &other) {
        cancel();
        onCancel_ = std::move(other.onCancel_);
        other.onCancel_ = nullptr;
    }
    return *this;
}

void Cancellable::cancel() {
    // Moved out first: the action may destroy whatever owns this handle.
    std::function<void()> action = std::move(onCancel_);
    onCancel_ = nullptr;
    if (action) action();
}

void Cancellable::store(CancellableSet& set) && { set.insert(std::move(*this)); }

CancellableSet& CancellableSet::operator=(CancellableSet&& other) noexcept {
    if (this != &other) {
        cancelAll();
        items_ = std::move(other.items_);
        other.items_.clear();
    }
    return *this;
}

void CancellableSet::insert(Cancellable cancellable) { items_.push_back(std::move(cancellable)); }

void CancellableSet::cancelAll() {
    // Swapped out first so that a cancel action that touches this set sees it empty.
    std::vector<Cancellable> items;
    items.swap(items_);
    for (Cancellable& item : items) item.cancel();
}

}  // namespace rx
