// Subscription handles. A Cancellable ends its subscription when cancelled or destroyed (RAII), so
// whoever keeps the handle decides how long a subscription lives; a CancellableSet keeps many.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace rx {

class CancellableSet;

class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    ~Cancellable() { cancel(); }

    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    Cancellable(Cancellable&& other) noexcept : onCancel_(std::move(other.onCancel_)) { other.onCancel_ = nullptr; }
    Cancellable& operator=(Cancellable&& other) noexcept;

    // Idempotent; the cancel action runs at most once.
    void cancel();
    bool isActive() const { return static_cast<bool>(onCancel_); }

    // Hands the subscription to `set`, which keeps it alive until the set is cleared or destroyed.
    void store(CancellableSet& set) &&;

private:
    std::function<void()> onCancel_;
};

class CancellableSet {
public:
    CancellableSet() = default;
    CancellableSet(const CancellableSet&) = delete;
    CancellableSet& operator=(const CancellableSet&) = delete;
    CancellableSet(CancellableSet&&) noexcept = default;
    CancellableSet& operator=(CancellableSet&&) noexcept;
    ~CancellableSet() { cancelAll(); }

    void insert(Cancellable cancellable);
    // Cancels in the order of insertion and empties the set.
    void cancelAll();
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

private:
    std::vector<Cancellable> items_;
};

}  // namespace rx
