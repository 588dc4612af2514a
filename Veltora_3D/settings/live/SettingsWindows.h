// Opening the Settings and About windows: each is created when it is opened and disposed of when
// the user closes it; opening one that is open brings it to the front. Free of Qt types so the
// application entry and the status menu can hold it.
#pragma once

#include <memory>

#include "platform/system/BundleInfo.h"
#include "platform/system/LoginItem.h"

namespace app {

class SettingsWindows {
public:
    SettingsWindows(const sys::BundleInfo& bundle, sys::LoginItem& loginItem);
    ~SettingsWindows();
    SettingsWindows(const SettingsWindows&) = delete;
    SettingsWindows& operator=(const SettingsWindows&) = delete;

    void showSettings();
    void showAbout();
    void closeAbout();
    bool isSettingsOpen() const;
    bool isAboutOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
