// The Settings window's structure: three tabs of grouped sections of rows, the content width and
// the window level. The level one above floating is kept as the raw AppKit value; the live window
// maps it to the window system's keep-above hint.
#pragma once

#include <string>
#include <vector>

#include "Veltora_3D/settings/SettingRows.h"

namespace app {

struct SettingsTab {
    std::string title;   // English
    std::string symbol;  // system symbol name
    std::vector<std::vector<RowId>> sections;
};

const std::vector<SettingsTab>& settingsTabs();

inline constexpr int SETTINGS_CONTENT_WIDTH = 480;
int settingsWindowLevel();

}  // namespace app
