// Internal to the live system: the Qt main queue and the one-time lines. Included by live .cpp
// files only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/system/System.h"

namespace sys::live {

// Says `text` on standard error the first time it is said in this process.
void sayOnce(const std::string& text);

class LiveMainQueue final : public MainQueue {
public:
    LiveMainQueue();
    ~LiveMainQueue() override;
    void async(std::function<void()> block) override;
    void asyncAfter(double seconds, std::function<void()> block) override;
    std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, std::function<void(Timer&)> block) override;
    bool isMainThread() const override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace sys::live
