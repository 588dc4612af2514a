// TimerParams: one named timer of a TimersMap: its fraction, its period and whether it wraps.
#pragma once

namespace engine {

class TimerParams {
public:
    TimerParams(float timer, float period, bool rotating) : timer(timer), period(period), rotating(rotating) {}

    float timer;     // current fraction, 0 towards 1
    float period;    // milliseconds in which the timer advances by 1
    bool rotating;   // true: wraps at 1; false: stops at 1
};

}  // namespace engine
