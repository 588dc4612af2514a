// The C++ live tests' one wait: the event loop runs until a condition holds, bounded on the clock.
// It never sleeps past an event: each turn runs the loop for a few milliseconds, taking what comes
// as it comes. For what must not happen, a test makes a later thing happen that must, waits for
// that, and then checks the first did not.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace testwait {

using namespace std::chrono_literals;

// Whether `done` held within `bound`.
template <class Done>
bool waitFor(Done&& done, std::chrono::milliseconds bound = 5s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QEventLoop turn;
        QTimer::singleShot(5, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return true;
}

}  // namespace testwait
