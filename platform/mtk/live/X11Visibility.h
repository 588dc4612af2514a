// Whether anything of the live view's X11 window can be seen, followed on Qt's own connection to
// the display, so that a view nobody can see asks for no frames.
// - Without a compositor the server says it: VisibilityNotify on the view's own window (fully
//   obscured or not), the event mask it needs added to what the window already selects.
// - A compositor makes every window read as unobscured: while one owns the screen's _NET_WM_CM_S
//   selection, the client windows above the view's own in _NET_CLIENT_LIST_STACKING that are
//   viewable, not hidden and opaque (no alpha channel, no opacity below full) cover it when their
//   frames (the client and its _NET_FRAME_EXTENTS) together cover the whole of the view's window on
//   the root; the clients are read again whenever the stacking list, a client's state, frame,
//   opacity, mapping or place changes.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <memory>

class QWindow;

namespace mtk::live {

class X11Visibility final : public QAbstractNativeEventFilter {
public:
    // Follows `window`; null where the application is not on X11. `onChange` runs when covered()
    // changes, from the event loop, once a turn at most.
    static std::unique_ptr<X11Visibility> follow(QWindow& window, std::function<void()> onChange);
    ~X11Visibility() override;

    bool covered() const;
    // Selects the events again, for a window the toolkit may have given a new event mask (at
    // every exposure).
    void reselect();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct State;
    explicit X11Visibility(std::unique_ptr<State> state);
    void recheck();
    // `recheckFirst`: the stacking rule is read again before covered() is compared.
    void readSoon(bool recheckFirst);
    void tellIfChanged();
    std::unique_ptr<State> state_;
};

}  // namespace mtk::live
