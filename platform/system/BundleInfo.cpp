/*
 * Keeps info values, the identifier and localized strings in maps guarded by one mutex. Each
 * accessor holds the lock for its whole access and returns a copy.
 */
#include "platform/system/BundleInfo.h"

namespace sys {

std::optional<std::string> BundleInfo::infoValue(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = info_.find(key);
    if (it == info_.end()) return std::nullopt;
    return it->second;
}

void BundleInfo::setInfoValue(const std::string& key, std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A present value overwrites any earlier one; nullopt erases the key, which does nothing if
    // the key is absent.
    if (value) {
        info_[key] = std::move(*value);
    } else {
        info_.erase(key);
    }
}

std::optional<std::string> BundleInfo::bundleIdentifier() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return identifier_;
}

void BundleInfo::setBundleIdentifier(std::optional<std::string> identifier) {
    std::lock_guard<std::mutex> lock(mutex_);
    identifier_ = std::move(identifier);
}

std::string BundleInfo::localizedString(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = strings_.find(key);
    // A missing translation returns the key, so an untranslated string shows as written.
    return it == strings_.end() ? key : it->second;
}

void BundleInfo::setLocalizedString(const std::string& key, std::string translation) {
    std::lock_guard<std::mutex> lock(mutex_);
    strings_[key] = std::move(translation);
}

}  // namespace sys
