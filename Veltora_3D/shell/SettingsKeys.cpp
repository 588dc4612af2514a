// The settings keys' table and stored forms: see SettingsKeys.h.
#include "Veltora_3D/shell/SettingsKeys.h"

namespace app {

defaults::Read<float> SettingsCodec<float>::fromStored(const std::string& name, const defaults::Value& stored) {
    // The entry is read as a double first, so a non-numeric entry's error comes from that read and
    // is passed on unchanged.
    defaults::Read<double> d = defaults::convert<double>(name, stored);
    if (!d.value) return {std::nullopt, d.error};
    // fabs covers both signs. For example, a stored 1e39 is refused, while 3e38 converts after
    // rounding to float.
    if (std::fabs(*d.value) > static_cast<double>(FLT_MAX)) {
        return {std::nullopt, "the value stored under \"" + name + "\", " + defaults::describe(stored) +
                                  ", is beyond the range of a 32-bit float"};
    }
    return {static_cast<float>(*d.value), {}};
}

std::optional<defaults::Value> SettingsCodec<std::optional<Display>>::toStored(const std::optional<Display>& display) {
    std::optional<appkit::Uuid> uuid = Display::Bridge::serialize(display);
    // A display that serializes to no UUID has no stored form, and writeValue turns that into
    // removing the entry.
    if (!uuid) return std::nullopt;
    return defaults::Value(uuid->toString());
}

defaults::Read<std::optional<Display>> SettingsCodec<std::optional<Display>>::fromStored(const std::string& name,
                                                                                          const defaults::Value& stored) {
    defaults::Read<std::string> text = defaults::convert<std::string>(name, stored);
    if (!text.value) return {std::nullopt, text.error};
    // Text that does not parse as a UUID gets its own error, separate from the error for an entry
    // that is not text at all.
    std::optional<appkit::Uuid> uuid = appkit::Uuid::fromString(*text.value);
    if (!uuid) {
        return {std::nullopt, "the value stored under \"" + name + "\", " + defaults::describe(stored) + ", is not a display UUID"};
    }
    // The read succeeds with whatever deserialize returns, so no error is reported from this step.
    return {Display::Bridge::deserialize(uuid), {}};
}

namespace SettingsStore::detail {
// Builds the refusal text. For example, a 300-byte clockFont entry reads "... is a text of 300
// bytes, longer than any font name (256 at most)".
std::string textTooLong(const std::string& name, std::size_t bytes, const TextLimit& limit) {
    return "the value stored under \"" + name + "\" is a text of " + std::to_string(bytes) + " bytes, longer than any " +
           limit.holds + " (" + std::to_string(limit.maxBytes) + " at most)";
}
}  // namespace SettingsStore::detail

SettingsToggle::SettingsToggle(std::string label, const SettingsKey<bool>& key, std::function<void(bool)> action)
    : label_(std::move(label)), property_(key), action_(std::move(action)) {
    // The subscription does not start with the current value, so only later writes notify.
    // objectWillChange is sent even while the toggle is hidden, but the action runs only while it
    // is shown. The closure captures this, so it depends on subscription_ ending together with the
    // toggle.
    subscription_ = SettingsStore::changes(key, false).sink([this](const SettingsChange<bool>& change) {
        objectWillChange.send();
        if (shown_ && action_) action_(change.newValue);
    });
}

namespace SettingsKeys {
// Each name is the entry's name in the user defaults. Every key except everyDisplay has its
// default registered on first store access.
const SettingsKey<bool> hideMenuBarIcon{"hideMenuBarIcon", false};
const SettingsKey<std::optional<Display>> display{"display", std::nullopt};
const SettingsKey<bool> deactivateOnBattery{"deactivateOnBattery", false};
const SettingsKey<bool> showOnAllSpaces{"showOnAllSpaces", true};
const SettingsKey<bool> bringBrowsingModeToFront{"bringBrowsingModeToFront", false};
const SettingsKey<bool> muteAudio{"muteAudio", true};
const SettingsKey<bool> extendBrellBelowMenuBar{"extendBrellBelowMenuBar", false};
const SettingsKey<std::int64_t> fps{"fps", 30};
const SettingsKey<bool> lowPowerMode{"lowPowerMode", true};
const SettingsKey<bool> batteryMode{"batteryMode", true};
const SettingsKey<bool> sceneVignette{"sceneVignette", true};
const SettingsKey<float> sceneSpeed{"sceneSpeed", 1.5f};
const SettingsKey<bool> sceneBatteryLevel{"sceneBatteryLevel", true};
// Font names and time formats take the 256-byte limits. Every other key without an explicit limit
// gets the TextLimit default of 1024 bytes.
const SettingsKey<std::string> clockFont{"clockFont", "Baloo", FONT_NAME_LIMIT};
const SettingsKey<std::string> clockFormat{"clockFormat", "h:mm", TIME_FORMAT_LIMIT};
const SettingsKey<bool> clockEnabled{"clockEnabled", false};
const SettingsKey<double> clockOpacity{"clockOpacity", 0.7};
const SettingsKey<float> clockSize{"clockSize", 220.0f};
// An explicit 16-byte limit applies, so a longer stored text reads as "automatic" and is reported
// as unreadable.
const SettingsKey<std::string> quality{"quality", "automatic", {16, "drawing quality"}};
// This key is unregistered, so an absent entry reads as false from the key's own default rather
// than from the registration domain.
const SettingsKey<bool> everyDisplay{"everyDisplay", false, {}, DefaultRegistration::unregistered};
}  // namespace SettingsKeys

}  // namespace app
