/*
 * Keeps one TimerParams per key in a hash map and advances every timer from one shared lastTime_,
 * which each iterate call moves to its timeNow.
 */
#include "engine/timers/TimersMap.h"

#include <cmath>

#include "engine/common/Errors.h"

namespace engine {

TimersMap::TimersMap() { timers_.reserve(8); }

void TimersMap::addKey(Key key, float period, bool rotating) {
    timers_.insert_or_assign(key, TimerParams(0.0f, period, rotating));
}

float TimersMap::get(Key key) const {
    auto it = timers_.find(key);
    if (it == timers_.end()) throw EngineError("Timer not found");
    return it->second.timer;
}

void TimersMap::set(Key key, float value) {
    auto it = timers_.find(key);
    if (it == timers_.end()) throw EngineError("Timer not found");
    it->second.timer = value;
}

void TimersMap::iterate(double timeNow) {
    for (auto& [key, p] : timers_) {
        // With period 1000 and 250 ms elapsed, delta is 0.25, so a rotating timer at 0.9 becomes
        // about 0.15 after fmod.
        const float delta = static_cast<float>((timeNow - lastTime_) / static_cast<double>(p.period));
        p.timer = p.timer + delta;
        if (p.rotating) {
            p.timer = std::fmod(p.timer, 1.0f);
        } else if (p.timer > 1.0f) {
            p.timer = 1.0f;
        }
    }
    lastTime_ = timeNow;
}

}  // namespace engine
