// What the Settings window shows, kept free of any toolkit so tests can check it headlessly: the
// rows (label, help tag, key, the control's range, step and choices), the mapping between a
// control position and a key's value, the launch-at-login toggle and the display picker.
// Decisions: a slider works on integer positions (the live slider is integer), stepped sliders
// get one position per step and continuous ones a fine fixed resolution. Controls trade values as
// user-default values (a float key's value as the double of that float).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <variant>

#include "Veltora_3D/shell/Display.h"
#include "Veltora_3D/shell/SettingsKeys.h"
#include "platform/defaults/Value.h"
#include "platform/rx/Cancellable.h"
#include "platform/system/BundleInfo.h"
#include "platform/system/LoginItem.h"

namespace app {

// The English text looked up in the bundle's string table; the text itself without a translation.
std::string localized(const sys::BundleInfo& bundle, const std::string& english);

enum class RowId {
    launchAtLogin, fps, batteryMode, lowPowerMode, display, showOnAllSpaces, hideMenuBarIcon,
    sceneVignette, sceneBatteryLevel, sceneSpeed, clockEnabled, clockFont, clockFormat,
    clockOpacity, clockSize, quality,
};

enum class ControlKind { toggle, picker, slider, display, loginItem };
using KeyRef = std::variant<std::monostate, const SettingsKey<bool>*, const SettingsKey<std::int64_t>*,
                            const SettingsKey<float>*, const SettingsKey<double>*, const SettingsKey<std::string>*>;

struct Choice {
    std::string label;  // English
    defaults::Value tag;
};

struct SliderRange {
    double minimum = 0;
    double maximum = 0;
    double step = 0;       // 0: continuous
    bool continuous = false;
    int positions = 0;     // the highest position; positions run 0...positions
};

struct RowSpec {
    RowId id = RowId::launchAtLogin;
    ControlKind kind = ControlKind::toggle;
    std::string label;  // English
    std::string help;   // English help tag; empty: none
    KeyRef key;         // none for the login item and the display picker
    std::vector<Choice> choices;
    SliderRange slider;
    bool alertWhenOn = false;
};

const RowSpec& rowSpec(RowId id);
const std::vector<RowSpec>& allRows();

// Slider position <-> value. Positions outside 0...positions and values outside the range clamp.
double sliderValue(const SliderRange& range, int position);
int sliderPosition(const SliderRange& range, double value);
// The choice showing `value`; none when no choice has it (the value stays stored).
std::optional<int> choiceIndex(const RowSpec& row, const defaults::Value& value);

// The key's name; empty for a row without a plain key.
std::string keyName(const RowSpec& row);

// One key as a control sees it, over the standard store: the current value (the key's default
// while unset or unusable), an immediate write, and a callback after every write of the key.
class KeyBinding {
public:
    explicit KeyBinding(const RowSpec& row);
    defaults::Value defaultValue() const;
    defaults::Value get() const;
    void set(const defaults::Value& value);
    [[nodiscard]] rx::Cancellable onChange(std::function<void(const defaults::Value&)> handler) const;

    bool getBool() const;
    // Slider rows: the position showing the current value.
    int sliderPosition() const;
    void setSliderPosition(int position);
    // Picker rows.
    std::optional<int> choice() const;
    void choose(int index);

private:
    const RowSpec& row_;
};

// The hide-menu-bar-icon warning: shown while the key is on after a change seen by the row.
inline const std::string HIDE_MENU_BAR_ICON_ALERT =
    "If you need to access the app menu, launch the app again to reveal the menu bar icon for 5 seconds.";
// Beside the Settings window's Quit button on a desktop without a status bar.
inline const std::string NO_STATUS_BAR_NOTE =
    "This desktop has no system tray: launch the app again to open Settings.";
class HideMenuBarIconAlert {
public:
    void keyChanged(bool newValue) { showing_ = newValue; }
    void dismiss() { showing_ = false; }
    bool isShowing() const { return showing_; }

private:
    bool showing_ = false;
};

// "Launch at login": always shows the real registration state, also after a change failed
// (the failure goes to `log`, standard error when empty).
class LoginItemToggle {
public:
    using Log = std::function<void(const std::string&)>;
    explicit LoginItemToggle(sys::LoginItem& item, Log log = {});
    bool isOn() const;
    // Registers or unregisters; returns the state afterwards.
    bool setOn(bool on);

private:
    sys::LoginItem& item_;
    Log log_;
};

// The display picker over the current screens (in system order).
struct DisplayEntry {
    Display display;
    std::string name;  // as the system gives it, or "<Unknown name>"
};
struct DisplayScreen {
    std::optional<appkit::Uuid> uuid;
    std::string localizedName;
};
std::vector<DisplayScreen> currentDisplayScreens();

// One entry per display of `all` (Display::all()), named after the screens.
std::vector<DisplayEntry> displayEntries(const std::vector<Display>& all, const std::vector<DisplayScreen>& screens);
// The name of the first screen showing `display`, else "<Unknown name>".
std::string displayName(const Display& display, const std::vector<DisplayScreen>& screens);
// The selected display: the stored one while a current screen has it, else the main display;
// none while nothing is stored.
std::optional<Display> displaySelection(const std::optional<Display>& stored,
                                        const std::vector<DisplayScreen>& screens,
                                        const std::optional<Display>& mainDisplay);
// Fills in the main display when nothing is stored; returns whether it wrote.
bool storeMainDisplayIfUnset(const std::optional<Display>& mainDisplay);

// The picker's entries: the displays, then "Every display".
inline constexpr const char* EVERY_DISPLAY_TITLE = "Every display";
std::vector<std::string> displayPickerTitles(const std::vector<DisplayEntry>& entries);
// The entry shown as chosen: "Every display" while its key is on, else the selected display's.
std::optional<std::size_t> displayPickerIndex(const std::vector<DisplayEntry>& entries,
                                              const std::optional<Display>& selected, bool everyDisplay);
// What choosing an entry stores: "Every display" turns its key on and leaves `display` as it is;
// a display is stored under `display` and turns the key off (removed, as if never chosen).
void chooseDisplayPickerEntry(const std::vector<DisplayEntry>& entries, std::size_t index);

}  // namespace app
