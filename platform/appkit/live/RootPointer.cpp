#include "platform/appkit/live/RootPointer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <cstdint>

#include "platform/xcb/XcbToolbox.h"

namespace appkit::live {

namespace {

// X's button numbers and state bits for Qt's.
std::uint8_t buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return 1;
        case Qt::MiddleButton: return 2;
        case Qt::RightButton: return 3;
        case Qt::BackButton: return 8;
        case Qt::ForwardButton: return 9;
        default: return 0;
    }
}

std::uint16_t stateBits(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    std::uint16_t state = 0;
    if (modifiers & Qt::ShiftModifier) state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) state |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) state |= XCB_MOD_MASK_4;
    if (buttons & Qt::LeftButton) state |= XCB_BUTTON_MASK_1;
    if (buttons & Qt::MiddleButton) state |= XCB_BUTTON_MASK_2;
    if (buttons & Qt::RightButton) state |= XCB_BUTTON_MASK_3;
    return state;
}

// Qt keeps a screen's top-left corner where the server has it and scales what lies beyond it.
QPoint devicePixels(const QScreen* screen, QPointF logical) {
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
    const QPointF device = origin + (logical - origin) * ratio;
    return QPoint(static_cast<int>(std::lround(device.x())), static_cast<int>(std::lround(device.y())));
}

}  // namespace

void RootPointer::follow(QWindow* window, bool managerTakesWheel) {
    window_ = window;
    managerTakesWheel_ = managerTakesWheel;
    // The application's filter sees the events of the windows inside this one (the scene's view).
    if (!following_ && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    following_ = true;
}

void RootPointer::stop() {
    if (following_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    following_ = false;
}

// The implicit grab of a press is given up first so that the manager can take the pointer. Qt
// takes the buttons from the server as XInput events, so they are forwarded from Qt's.
bool RootPointer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
        type != QEvent::Wheel) {
        return false;
    }
    auto* target = qobject_cast<QWindow*>(watched);
    QWindow* top = window_;
    while (target && target != top) target = target->parent();
    xcb_connection_t* c = x11::qtXcbConnection();
    if (target == nullptr || top == nullptr || c == nullptr) return false;
    if (type == QEvent::MouseButtonDblClick) return true;
    if (type == QEvent::Wheel && managerTakesWheel_) return true;
    const auto* input = static_cast<const QSinglePointEvent*>(event);
    std::uint8_t button = 0;
    if (type == QEvent::Wheel) {
        const QPoint delta = static_cast<const QWheelEvent*>(event)->angleDelta();
        button = delta.y() > 0 ? 4 : delta.y() < 0 ? 5 : delta.x() > 0 ? 6 : 7;
    } else {
        button = buttonNumber(input->button());
    }
    if (button == 0) return true;
    const QPoint at = devicePixels(top->screen(), input->globalPosition());
    const auto x = static_cast<std::int16_t>(at.x()), y = static_cast<std::int16_t>(at.y());
    const xcb_window_t root = x11::firstRoot(c);
    const auto time = static_cast<xcb_timestamp_t>(input->timestamp());
    xcb_button_press_event_t forwarded{};
    forwarded.detail = button;
    forwarded.time = time;
    forwarded.root = root;
    forwarded.event = root;
    forwarded.child = XCB_NONE;
    forwarded.root_x = forwarded.event_x = x;
    forwarded.root_y = forwarded.event_y = y;
    forwarded.same_screen = 1;
    // A wheel step is a press and a release, as the server reports it.
    const bool press = type != QEvent::MouseButtonRelease;
    const Qt::MouseButtons held = input->buttons() & ~(press ? input->button() : Qt::NoButton);
    forwarded.state = stateBits(input->modifiers(), held | (press ? Qt::NoButton : input->button()));
    if (press) {
        xcb_ungrab_pointer(c, time);
        forwarded.response_type = XCB_BUTTON_PRESS;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, reinterpret_cast<const char*>(&forwarded));
    }
    if (!press || type == QEvent::Wheel) {
        forwarded.response_type = XCB_BUTTON_RELEASE;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_BUTTON_RELEASE, reinterpret_cast<const char*>(&forwarded));
    }
    xcb_flush(c);
    return true;
}

}  // namespace appkit::live
