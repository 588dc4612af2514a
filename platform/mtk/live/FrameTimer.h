// The live view's frame timer: precise single-shot ticks with due times on the period's grid
// (FramePacing.h). The view decides after each tick whether another is due; a tick can also be
// asked for on the next turn of the event loop (a frame the compositor called back, the window
// shown again), and stands for the one due on the grid.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace mtk::live {

class FrameTimer {
public:
    explicit FrameTimer(std::function<void()> onTick);
    ~FrameTimer();

    // Ticks one period from now, unless it ticks already.
    void start(std::int64_t periodNs);
    // The tick after the one just run: on the grid, at once when that is already due.
    void next(std::int64_t periodNs);
    // A tick on the next turn of the event loop, whether the ticks run or not.
    void soon();
    // No more ticks (a tick asked for soon still comes).
    void stop();
    bool active() const { return timer_.isActive(); }
    // What queued work may hang on, so that it goes with the timer.
    QObject* context() { return &timer_; }

private:
    QTimer timer_;
    QTimer soon_;
    QElapsedTimer clock_;
    std::int64_t nextDueNs_ = 0;
};

}  // namespace mtk::live
