// The typed user-defaults store: a registration domain kept in memory and a persistent application
// domain behind PersistentDomain (in memory for tests, a JSON file when live). A lookup sees the
// application domain first, then the registration domain. Every write through the store is saved
// at once and then delivered, synchronously on the writing thread, to that key's observers with
// the old and new looked-up values. Problems (a save that fails, a stored value of the wrong type)
// are reported as text through the store's error sink and lose nothing: the value stays in memory
// or stays stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/defaults/Value.h"
#include "platform/rx/Subjects.h"

namespace defaults {

class DefaultsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Entries = std::map<std::string, Value>;

// Where the application domain is kept between runs.
class PersistentDomain {
public:
    struct Loaded {
        Entries entries;
        std::vector<std::string> problems;  // each names what was wrong and what was done about it
    };
    virtual ~PersistentDomain() = default;
    virtual Loaded load() = 0;
    // Replaces what is kept with `entries`; throws DefaultsError naming the failure.
    virtual void save(const Entries& entries) = 0;
};

// One write as observers see it: the looked-up values before and after (none: no entry in
// either domain).
struct Change {
    std::string key;
    std::optional<Value> oldValue;
    std::optional<Value> newValue;
};

class UserDefaults {
public:
    using ErrorSink = std::function<void(const std::string&)>;

    // Loads `domain` at once; its load problems go to `errorSink` (standard error when empty).
    explicit UserDefaults(std::shared_ptr<PersistentDomain> domain, ErrorSink errorSink = {});
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // An in-memory store that keeps nothing between runs.
    static std::shared_ptr<UserDefaults> inMemory(ErrorSink errorSink = {});

    // The application's standard store. Until one is installed it is a fresh in-memory store,
    // which suits tests; the application installs its persistent one at start-up.
    static UserDefaults& standard();
    static void setStandard(std::shared_ptr<UserDefaults> store);

    // Distinct for every store made in this process, so that callers can tell a replaced
    // standard store from the one they already prepared.
    std::uint64_t instanceId() const { return instanceId_; }

    // Registration domain: never saved; a later registration of a name replaces the earlier one.
    void registerDefaults(const Entries& entries);

    // Looked up in the application domain, then the registration domain.
    std::optional<Value> object(const std::string& key) const;
    // The application domain alone.
    std::optional<Value> persistentObject(const std::string& key) const;
    Entries persistentEntries() const;

    // T is bool, std::int64_t, double or std::string. `read` says exactly what is there.
    template <class T>
    Read<T> read(const std::string& key) const {
        std::optional<Value> v = object(key);
        if (!v) return {};
        return convert<T>(key, *v);
    }
    // The looked-up value, or `fallback` when there is none or it does not convert; a value that
    // does not convert is reported once (until the key is written again) and stays stored.
    template <class T>
    T value(const std::string& key, T fallback) const {
        Read<T> r = read<T>(key);
        if (r.value) return *r.value;
        if (!r.error.empty()) reportUnreadable(key, r.error);
        return fallback;
    }

    // Writes the application domain, saves it, then tells the key's observers. A double must be
    // finite (std::invalid_argument naming the key otherwise: the stored forms have no NaN).
    void set(const std::string& key, Value value);
    // Removes the application domain's entry (the registered value shows again); observers hear
    // of it even when there was no entry.
    void remove(const std::string& key);

    // Every later write of `key` through this store, synchronously on the writing thread.
    rx::Publisher<Change> observe(const std::string& key);

    // Reports a value under `key` that a reader could not use, once until the key is written.
    void reportUnreadable(const std::string& key, const std::string& problem) const;

private:
    void write(const std::string& key, std::optional<Value> value);
    void report(const std::string& message) const;
    std::shared_ptr<rx::PassthroughSubject<Change>> subjectFor(const std::string& key);

    static std::atomic<std::uint64_t> nextInstanceId_;
    const std::uint64_t instanceId_;
    std::shared_ptr<PersistentDomain> domain_;
    ErrorSink errorSink_;

    mutable std::mutex mutex_;
    Entries registered_;
    Entries persistent_;
    mutable std::set<std::string> reportedUnreadable_;
    std::map<std::string, std::shared_ptr<rx::PassthroughSubject<Change>>> subjects_;
};

}  // namespace defaults
