// The pointer's buttons on a desktop window, given to the root as the window manager would have
// had them without it (its root menu, its workspace wheel), for the managers whose frame around a
// desktop-type window takes the pointer.
// - Only the events of its own window (and the windows inside it, the scene's view) are
//   forwarded, each once: Qt reports a second press as a press and a double click, and the
//   double click is dropped.
// - A manager that acts on the wheel over its desktop-type windows itself (openbox moves a
//   workspace) has the wheel left to it: forwarded too, one notch would move two.
#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

namespace appkit::live {

class RootPointer final : public QObject {
public:
    // Forwards from now on the events of `window` (a top-level window).
    void follow(QWindow* window, bool managerTakesWheel);
    // Forwards nothing until followed again.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
    bool managerTakesWheel_ = false;
    bool following_ = false;
};

}  // namespace appkit::live
