// The live application domain: one JSON file under the user's configuration folder. A save writes
// a temporary file beside it (with the file's mode, 0600 for a new one), flushes it to disk and
// renames it over the old one, so the file is always either the old or the new whole; a load
// first removes the temporary files of saves whose process is gone. A file that cannot be used is
// never overwritten in place: it is moved (or, when part of it loads, copied) aside first, once
// per distinct content, and the problem is reported. Only a regular file of at most
// MAX_FILE_BYTES is read: a FIFO, a device or an oversized file is unusable, not waited on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/defaults/UserDefaults.h"

namespace defaults {

class JsonFileDomain final : public PersistentDomain {
public:
    explicit JsonFileDomain(std::filesystem::path file) : file_(std::move(file)) {}

    // Far more than the settings of any application need; a longer file is refused unread.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 20;

    // <configuration folder>/<applicationId>/defaults.json; the configuration folder is
    // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config. Throws DefaultsError when
    // neither is usable or applicationId is not a plain folder name.
    static std::filesystem::path defaultFile(const std::string& applicationId);

    Loaded load() override;
    void save(const Entries& entries) override;

    const std::filesystem::path& file() const { return file_; }
    // Where save writes before renaming: beside the file (beside the file a symbolic link points
    // to, so that the link stays), named for this process.
    std::filesystem::path temporaryFile() const;

private:
    std::filesystem::path target() const;
    std::filesystem::path keepAside(bool move, std::string& problem) const;
    void removeStaleTemporaryFiles() const;

    std::filesystem::path file_;
};

// Makes the application's store on defaultFile(applicationId) and installs it as the standard
// store; returns it. Throws DefaultsError when there is no configuration folder.
std::shared_ptr<UserDefaults> installStandardJsonFileStore(const std::string& applicationId,
                                                           UserDefaults::ErrorSink errorSink = {});

}  // namespace defaults
