/*
 * Backs each notification name with one subject, created on first use under the mutex. Posting,
 * subscribing and counting all go through that lookup, so even asking for a count creates the
 * name's subject.
 */
#include "platform/system/NotificationCenter.h"

namespace sys {

rx::PassthroughSubject<Notification>& NotificationCenter::subjectFor(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] inserts an empty slot for a new name, which the next line fills.
    std::unique_ptr<rx::PassthroughSubject<Notification>>& slot = subjects_[name];
    if (!slot) slot = std::make_unique<rx::PassthroughSubject<Notification>>();
    return *slot;
}

void NotificationCenter::post(const std::string& name) {
    // Subjects are never removed, so the reference stays valid outside the lock.
    subjectFor(name).send(Notification{name});
}

rx::Publisher<Notification> NotificationCenter::publisher(const std::string& name) {
    return subjectFor(name).publisher();
}

std::size_t NotificationCenter::observerCount(const std::string& name) {
    return subjectFor(name).subscriberCount();
}

}  // namespace sys
