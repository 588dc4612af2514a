/*
 * Supplies the Settings window's tab table, which is built on the first call and then shared by
 * reference, and its window level, one above the floating level. The live widgets read both when
 * they build the window.
 */
#include "Veltora_3D/settings/SettingsScreen.h"

#include "platform/appkit/Window.h"

namespace app {

const std::vector<SettingsTab>& settingsTabs() {
    static const std::vector<SettingsTab> tabs = {
        {"General", "gearshape",
         {{RowId::launchAtLogin},
          {RowId::fps, RowId::quality, RowId::batteryMode, RowId::lowPowerMode},
          {RowId::display, RowId::showOnAllSpaces},
          {RowId::hideMenuBarIcon}}},
        {"Scene", "gearshape.2", {{RowId::sceneVignette, RowId::sceneBatteryLevel, RowId::sceneSpeed}}},
        {"Clock", "clock",
         {{RowId::clockEnabled, RowId::clockFont, RowId::clockFormat, RowId::clockOpacity, RowId::clockSize}}},
    };
    return tabs;
}

int settingsWindowLevel() { return appkit::NSFloatingWindowLevel + 1; }

}  // namespace app
