#pragma once
// The compositor closing the background surface's own Wayland connection means it went away,
// and the session with it: the application decides what follows (it ends), before the surface
// says it draws no more. Header only, and nothing in it is destroyed at exit.

#include <functional>
#include <utility>

namespace mtk::live {

inline std::function<void()>*& compositorLossSlot() {
    static std::function<void()>* handler = nullptr;
    return handler;
}

// Installs what runs when the compositor went away (on the main thread).
inline void setCompositorLossHandler(std::function<void()> handler) {
    compositorLossSlot() = new std::function<void()>(std::move(handler));
}

inline void compositorWentAway() {
    if (std::function<void()>* handler = compositorLossSlot(); handler && *handler) (*handler)();
}

}  // namespace mtk::live
