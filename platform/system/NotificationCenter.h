// Named notifications: the default, workspace and distributed centres are each one of these.
// Observers run synchronously on the posting thread, in the order they were added; an observer
// lives as long as its returned handle. No sender or payload: every observer here takes any sender.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/rx/Rx.h"

namespace sys {

struct Notification {
    std::string name;
    bool operator==(const Notification&) const = default;
};

class NotificationCenter {
public:
    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Safe from any thread; delivers to the observers present when the post started.
    void post(const std::string& name);

    // The notifications of one name as a stream; sinking it adds an observer.
    rx::Publisher<Notification> publisher(const std::string& name);

    template <class F>
    [[nodiscard]] rx::Cancellable addObserver(const std::string& name, F block) {
        return publisher(name).sink(std::move(block));
    }

    std::size_t observerCount(const std::string& name);

private:
    rx::PassthroughSubject<Notification>& subjectFor(const std::string& name);

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<rx::PassthroughSubject<Notification>>> subjects_;
};

// Names of the notifications that the live layers post.
namespace notifications {
inline const std::string WORKSPACE_DID_WAKE = "NSWorkspaceDidWakeNotification";
inline const std::string APPLICATION_DID_CHANGE_SCREEN_PARAMETERS = "NSApplicationDidChangeScreenParametersNotification";
inline const std::string PROCESS_INFO_POWER_STATE_DID_CHANGE = "NSProcessInfoPowerStateDidChangeNotification";
// Posted on the distributed centre.
inline const std::string SCREEN_IS_LOCKED = "com.apple.screenIsLocked";
inline const std::string SCREEN_IS_UNLOCKED = "com.apple.screenIsUnlocked";
}  // namespace notifications

}  // namespace sys
