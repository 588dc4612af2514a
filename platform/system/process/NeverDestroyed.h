#pragma once
// A static that is never destroyed: built in place on first use, its destructor never run, so that
// no exit() (a library's, or main's return) destroys it while another thread, a signal handler or
// another static's destructor may still reach it. What it holds stays reachable for the leak
// checker, since it lives in static storage.

#include <new>
#include <utility>

namespace sys {

template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    ~NeverDestroyed() = default;  // leaves the object alone

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace sys
