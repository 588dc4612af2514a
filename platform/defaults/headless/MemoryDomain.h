// The in-memory application domain for tests. Several stores made on one MemoryDomain see what
// the earlier ones saved, as a restart would; a scripted failure makes saves throw.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/UserDefaults.h"

namespace defaults {

class MemoryDomain final : public PersistentDomain {
public:
    MemoryDomain() = default;
    explicit MemoryDomain(Entries initial) : saved_(std::move(initial)) {}

    Loaded load() override { return {saved_, loadProblems_}; }
    void save(const Entries& entries) override;

    // What was saved last (what a restart would load).
    const Entries& saved() const { return saved_; }
    int saveCount() const { return saveCount_; }
    // While set, every save throws DefaultsError with this text and keeps the previous entries.
    void setSaveFailure(std::optional<std::string> message) { saveFailure_ = std::move(message); }
    void setLoadProblems(std::vector<std::string> problems) { loadProblems_ = std::move(problems); }

private:
    Entries saved_;
    int saveCount_ = 0;
    std::optional<std::string> saveFailure_;
    std::vector<std::string> loadProblems_;
};

}  // namespace defaults
