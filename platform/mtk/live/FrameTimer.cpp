/*
 * Two single-shot QTimers share one callback: timer_ keeps the paced grid and soon_ gives an
 * immediate tick, and whichever fires stops the other so that one frame is drawn. clock_ runs from
 * construction and supplies the nanoseconds nextDueNs_ is kept in.
 */
#include "platform/mtk/live/FrameTimer.h"

#include <algorithm>
#include <utility>

#include "platform/mtk/live/FramePacing.h"

namespace mtk::live {

FrameTimer::FrameTimer(std::function<void()> onTick) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    soon_.setSingleShot(true);
    // Either tick is the frame the other would draw.
    QObject::connect(&timer_, &QTimer::timeout, [this, onTick] {
        soon_.stop();
        onTick();
    });
    QObject::connect(&soon_, &QTimer::timeout, [this, onTick = std::move(onTick)] {
        timer_.stop();
        onTick();
    });
    clock_.start();
}

FrameTimer::~FrameTimer() {
    timer_.stop();
    soon_.stop();
}

void FrameTimer::start(std::int64_t periodNs) {
    if (timer_.isActive()) return;
    nextDueNs_ = clock_.nsecsElapsed() + periodNs;
    // Truncated to whole milliseconds, so a 16,666,667 ns period first ticks after 16 ms.
    timer_.start(static_cast<int>(periodNs / 1000000));
}

void FrameTimer::next(std::int64_t periodNs) {
    const std::int64_t now = clock_.nsecsElapsed();
    nextDueNs_ = nextFrameDue(nextDueNs_, now, periodNs);
    // Rounded up so that the wait is not shorter than the time left: 3.2 ms left waits 4 ms, and a
    // tick already due waits 0.
    timer_.start(static_cast<int>(std::max<std::int64_t>(0, nextDueNs_ - now + 999999) / 1000000));
}

void FrameTimer::soon() { soon_.start(0); }

void FrameTimer::stop() { timer_.stop(); }

}  // namespace mtk::live
