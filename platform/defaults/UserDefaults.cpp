// The typed user-defaults store: see UserDefaults.h.
#include "platform/defaults/UserDefaults.h"

#include <cmath>
#include "platform/system/process/UserLine.h"

#include "platform/defaults/headless/MemoryDomain.h"

namespace defaults {

// Each constructor takes the next value, so ids start at 1 and no two stores share one.
std::atomic<std::uint64_t> UserDefaults::nextInstanceId_{1};

namespace {

// The first map wins; callers pass the persistent entries first and the registered ones second.
std::optional<Value> lookup(const Entries& first, const Entries& second, const std::string& key) {
    if (auto it = first.find(key); it != first.end()) return it->second;
    if (auto it = second.find(key); it != second.end()) return it->second;
    return std::nullopt;
}

std::mutex g_standardMutex;
// Made on demand by standard() when nothing is installed yet.
std::shared_ptr<UserDefaults> g_standard;
// A replaced standard store is kept alive: callers may still hold the reference standard() gave.
std::vector<std::shared_ptr<UserDefaults>> g_retired;

}  // namespace

UserDefaults::UserDefaults(std::shared_ptr<PersistentDomain> domain, ErrorSink errorSink)
    : instanceId_(nextInstanceId_.fetch_add(1)), domain_(std::move(domain)), errorSink_(std::move(errorSink)) {
    // A null domain throws before anything loads; otherwise the load problems go through report,
    // to the sink or standard error.
    if (!domain_) throw std::invalid_argument("defaults: a store needs a persistent domain");
    PersistentDomain::Loaded loaded = domain_->load();
    persistent_ = std::move(loaded.entries);
    for (const std::string& problem : loaded.problems) report(problem);
}

std::shared_ptr<UserDefaults> UserDefaults::inMemory(ErrorSink errorSink) {
    return std::make_shared<UserDefaults>(std::make_shared<MemoryDomain>(), std::move(errorSink));
}

UserDefaults& UserDefaults::standard() {
    std::lock_guard<std::mutex> lock(g_standardMutex);
    if (!g_standard) g_standard = inMemory();
    return *g_standard;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> store) {
    std::lock_guard<std::mutex> lock(g_standardMutex);
    // The replaced store moves into g_retired, so references from earlier standard() calls stay
    // valid.
    if (g_standard) g_retired.push_back(std::move(g_standard));
    g_standard = std::move(store);
}

void UserDefaults::registerDefaults(const Entries& entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the given keys are replaced; other registered keys stay.
    for (const auto& [key, value] : entries) registered_[key] = value;
}

std::optional<Value> UserDefaults::object(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lookup(persistent_, registered_, key);
}

std::optional<Value> UserDefaults::persistentObject(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = persistent_.find(key); it != persistent_.end()) return it->second;
    return std::nullopt;
}

Entries UserDefaults::persistentEntries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy taken under the lock.
    return persistent_;
}

void UserDefaults::set(const std::string& key, Value value) {
    // A NaN or infinity throws before anything changes, so nothing is saved and no observer hears
    // of it.
    if (const double* d = std::get_if<double>(&value); d && !std::isfinite(*d)) {
        throw std::invalid_argument("defaults: \"" + key + "\" cannot store " + describe(value) +
                                    ": only finite numbers can be stored");
    }
    write(key, std::move(value));
}

void UserDefaults::remove(const std::string& key) { write(key, std::nullopt); }

// Under the lock it looks up the old value, changes persistent_, clears the key's unreadable mark,
// looks up the new value, saves, and picks up the subject. The report and the send happen after
// unlocking, so a sink or an observer can call back into the store without deadlocking on the
// non-recursive mutex. A failed save keeps the in-memory change, and the next save writes the
// whole persistent_ again.
void UserDefaults::write(const std::string& key, std::optional<Value> value) {
    Change change{key, std::nullopt, std::nullopt};
    std::string saveError;
    std::shared_ptr<rx::PassthroughSubject<Change>> subject;
    {
        // Saved under the lock so that saves reach the domain in the order of the writes.
        std::lock_guard<std::mutex> lock(mutex_);
        change.oldValue = lookup(persistent_, registered_, key);
        if (value) {
            persistent_[key] = std::move(*value);
        } else {
            persistent_.erase(key);
        }
        // A later wrong-typed value under this key is then reported afresh.
        reportedUnreadable_.erase(key);
        change.newValue = lookup(persistent_, registered_, key);
        try {
            domain_->save(persistent_);
        } catch (const std::exception& e) {
            saveError = e.what();
        }
        // A key that no one observes has no subject, so nothing is sent.
        if (auto it = subjects_.find(key); it != subjects_.end()) subject = it->second;
    }
    if (!saveError.empty()) {
        report("defaults: writing \"" + key + "\" could not be saved (" + saveError +
               "); the value holds for this run and is saved again with the next write");
    }
    // The change is sent even when old and new are equal, for example when an absent key is
    // removed.
    if (subject) subject->send(change);
}

rx::Publisher<Change> UserDefaults::observe(const std::string& key) { return subjectFor(key)->publisher(); }

std::shared_ptr<rx::PassthroughSubject<Change>> UserDefaults::subjectFor(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& subject = subjects_[key];
    // Subjects are made on first observe and live as long as the store.
    if (!subject) subject = std::make_shared<rx::PassthroughSubject<Change>>();
    return subject;
}

void UserDefaults::reportUnreadable(const std::string& key, const std::string& problem) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // insert reports false when the key was already reported, so each key is reported once
        // until it is written.
        if (!reportedUnreadable_.insert(key).second) return;
    }
    report("defaults: " + problem + "; reading the default instead, the stored value is kept");
}

void UserDefaults::report(const std::string& message) const {
    if (errorSink_) {
        errorSink_(message);
    } else {
        sys::sayLine(message);
    }
}

}  // namespace defaults
