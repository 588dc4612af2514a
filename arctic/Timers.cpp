/*
 * Registers every scene timer except Camera with its period in milliseconds. For example, Water
 * wraps every 720000 ms (12 minutes) and BirdWings2 every 900 ms. Registration order differs from
 * the enum order, which puts CloudsAnimation before CloudsRotation.
 */
#include "arctic/Timers.h"

namespace arctic {

void initializeTimers(engine::TimersMap& timers) {
    timers.addKey(Timers::Water, 720000.0f);
    timers.addKey(Timers::WaterLarge, 60000.0f);
    timers.addKey(Timers::CloudsRotation, 300000.0f);
    timers.addKey(Timers::CloudsAnimation, 15000.0f);
    timers.addKey(Timers::BirdWings1, 1000.0f);
    timers.addKey(Timers::BirdWings2, 900.0f);
    timers.addKey(Timers::BirdsFly, 75000.0f);
    timers.addKey(Timers::Ships, 200000.0f);
    timers.addKey(Timers::PenguinIdle, 5000.0f);
    timers.addKey(Timers::PenguinIdle2, 5000.0f);
    timers.addKey(Timers::SealIdleAnim, 4000.0f);
    timers.addKey(Timers::SealWalkAnim, 1900.0f);
    timers.addKey(Timers::SealWalkSpline, 114000.0f);
}

}  // namespace arctic
