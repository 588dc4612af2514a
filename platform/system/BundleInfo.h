// The application bundle's information values ("CFBundleName", ...), its identifier and its
// localized strings. One in-memory implementation serves both sides: the live entry fills it at
// start; a string without a translation is its own key.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sys {

inline const std::string BUNDLE_NAME_KEY = "CFBundleName";
inline const std::string BUNDLE_SHORT_VERSION_KEY = "CFBundleShortVersionString";
inline const std::string BUNDLE_VERSION_KEY = "CFBundleVersion";

class BundleInfo {
public:
    std::optional<std::string> infoValue(const std::string& key) const;
    // nullopt removes the value.
    void setInfoValue(const std::string& key, std::optional<std::string> value);

    std::optional<std::string> bundleIdentifier() const;
    void setBundleIdentifier(std::optional<std::string> identifier);

    // The translation of `key` for the current locale, else `key` itself.
    std::string localizedString(const std::string& key) const;
    void setLocalizedString(const std::string& key, std::string translation);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> info_;
    std::optional<std::string> identifier_;
    std::map<std::string, std::string> strings_;
};

}  // namespace sys
