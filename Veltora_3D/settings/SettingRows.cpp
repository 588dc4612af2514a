/*
 * Defines the Settings rows, built once into a static list, and the link between controls and
 * settings keys. Rows are looked up by id. A KeyBinding holds one row and uses visitKey to reach
 * the typed key behind the row's variant, converting to and from defaults::Value on read, write
 * and change. The slider helpers map integer positions to values and back. The display-picker
 * functions combine the display list, the current screens and the two display keys, and
 * LoginItemToggle wraps the login item, sending failures to its log.
 */
#include "Veltora_3D/settings/SettingRows.h"

#include <algorithm>
#include <cmath>
#include "platform/system/process/UserLine.h"
#include <stdexcept>

namespace app {

std::string localized(const sys::BundleInfo& bundle, const std::string& english) {
    return bundle.localizedString(english);
}

namespace {

using defaults::Value;

namespace K = SettingsKeys;

// Fills the fields every row has; the other builders then set their kind-specific fields. An
// omitted key stays monostate.
RowSpec base(RowId id, ControlKind kind, std::string label, std::string help = {}, KeyRef key = {}) {
    RowSpec row;
    row.id = id;
    row.kind = kind;
    row.label = std::move(label);
    row.help = std::move(help);
    row.key = key;
    return row;
}

// The row stores the key's address, so the key object must outlive the row.
RowSpec toggle(RowId id, std::string label, const SettingsKey<bool>& key, std::string help = {}) {
    return base(id, ControlKind::toggle, std::move(label), std::move(help), &key);
}

RowSpec picker(RowId id, std::string label, KeyRef key, std::vector<Choice> choices) {
    RowSpec row = base(id, ControlKind::picker, std::move(label), {}, key);
    row.choices = std::move(choices);
    return row;
}

RowSpec slider(RowId id, std::string label, KeyRef key, SliderRange range, std::string help = {}) {
    RowSpec row = base(id, ControlKind::slider, std::move(label), std::move(help), key);
    row.slider = range;
    return row;
}

SliderRange stepped(double minimum, double maximum, double step) {
    return {minimum, maximum, step, false, static_cast<int>(std::lround((maximum - minimum) / step))};
}

// The step is the span divided by the position count. For example, 0.1 to 1.0 over 900 positions
// gives a step of 0.001, and 150 to 350 over 2000 gives 0.1.
SliderRange continuous(double minimum, double maximum, int positions) {
    return {minimum, maximum, (maximum - minimum) / positions, true, positions};
}

std::vector<RowSpec> makeRows() {
    std::vector<RowSpec> rows;
    // This push order is the order allRows returns, and rowSpec searches it linearly.
    rows.push_back(base(RowId::launchAtLogin, ControlKind::loginItem, "Launch at login"));
    // The tags are int64 Values. choiceIndex matches them only against a stored value of that same
    // type.
    rows.push_back(picker(RowId::fps, "Frames per second", &K::fps,
                          {{"20", Value(std::int64_t{20})}, {"30", Value(std::int64_t{30})}, {"60", Value(std::int64_t{60})}}));
    rows.push_back(picker(RowId::quality, "Drawing", &K::quality,
                          {{"Automatic", Value(std::string("automatic"))}, {"Full (4 samples)", Value(std::string("full"))},
                           {"Light (for software OpenGL)", Value(std::string("light"))}}));
    rows.push_back(toggle(RowId::batteryMode, "Limit FPS on battery", K::batteryMode));
    rows.push_back(toggle(RowId::lowPowerMode, "Minimal FPS in Low Power mode", K::lowPowerMode));
    rows.push_back(base(RowId::display, ControlKind::display, "Show on"));
    rows.push_back(toggle(RowId::showOnAllSpaces, "Show on all spaces", K::showOnAllSpaces));
    RowSpec hide = toggle(RowId::hideMenuBarIcon, "Hide menu bar icon", K::hideMenuBarIcon);
    hide.alertWhenOn = true;
    rows.push_back(hide);
    rows.push_back(toggle(RowId::sceneVignette, "Vignette", K::sceneVignette, "Photographic vignette in the corners of scene"));
    rows.push_back(toggle(RowId::sceneBatteryLevel, "Battery Level Indication", K::sceneBatteryLevel,
                          "Amount of lights is based on battery level"));
    rows.push_back(slider(RowId::sceneSpeed, "Movement Speed", &K::sceneSpeed, stepped(0.5, 3.0, 0.25), "Camera movement speed"));
    rows.push_back(toggle(RowId::clockEnabled, "Enable clock", K::clockEnabled));
    std::vector<Choice> fonts;
    // The label is what the picker shows and the name is what is stored; for two entries they
    // differ.
    for (const auto& [label, name] : std::vector<std::pair<std::string, std::string>>{
             {"Abril Fatface", "Abril Fatface"}, {"Baloo", "Baloo"}, {"Black Ops One", "Black Ops One"},
             {"Carbon", "CarbonType"}, {"Limelight", "Limelight"}, {"Major Snafu", "Major Snafu"},
             {"Nyamomobile", "Nyamomobile"}, {"Oswald", "Oswald"}, {"Virgo", "Virgo 01"},
             {"Yukarimobile", "Yukarimobile"}}) {
        fonts.push_back({label, Value(name)});
    }
    rows.push_back(picker(RowId::clockFont, "Font", &K::clockFont, std::move(fonts)));
    rows.push_back(picker(RowId::clockFormat, "Time format", &K::clockFormat,
                          {{"12 hours short (9:27)", Value(std::string("h:mm"))},
                           {"12 hours long (09:27)", Value(std::string("hh:mm"))},
                           {"24 hours short (6:27)", Value(std::string("H:mm"))},
                           {"24 hours long (21:27)", Value(std::string("HH:mm"))}}));
    // Fine enough that a drag stores fractional values: 0.001 of opacity, 0.1 of a point of size.
    rows.push_back(slider(RowId::clockOpacity, "Opacity", &K::clockOpacity, continuous(0.1, 1.0, 900)));
    rows.push_back(slider(RowId::clockSize, "Size", &K::clockSize, continuous(150.0, 350.0, 2000)));
    return rows;
}

// Float keys are traded as doubles, so a float is widened before it is wrapped in a Value.
template <class T>
Value toValue(const T& value) {
    if constexpr (std::is_same_v<T, float>) {
        return Value(static_cast<double>(value));
    } else {
        return Value(value);
    }
}

// Float keys are converted as double and then narrowed. When conversion fails this throws
// invalid_argument with the converter's message, so KeyBinding::set throws on a value of the wrong
// type.
template <class T>
T fromValue(const std::string& name, const Value& value) {
    using Wire = std::conditional_t<std::is_same_v<T, float>, double, T>;
    defaults::Read<Wire> read = defaults::convert<Wire>(name, value);
    if (!read.value) throw std::invalid_argument(read.error);
    return static_cast<T>(*read.value);
}

}  // namespace

const std::vector<RowSpec>& allRows() {
    // The list is built once and never changes afterwards. References into it stay valid for the
    // life of the process, which KeyBinding relies on because it keeps a reference to its row.
    static const std::vector<RowSpec> rows = makeRows();
    return rows;
}

// Every RowId enumerator has a row in makeRows, so this throws only for an id outside them.
const RowSpec& rowSpec(RowId id) {
    for (const RowSpec& row : allRows()) {
        if (row.id == id) return row;
    }
    throw std::invalid_argument("no settings row with that id");
}

// The position is clamped, and the top position returns maximum exactly instead of minimum plus
// summed steps. In the speed range, position 4 gives 0.5+4*0.25 = 1.5, and positions 10 and 12
// both give 3.0. A range with 0 positions always yields its maximum.
double sliderValue(const SliderRange& range, int position) {
    position = std::clamp(position, 0, range.positions);
    if (position == range.positions) return range.maximum;
    return range.minimum + position * range.step;
}

// NaN, and a range without positions, both give position 0. Otherwise the value is clamped and
// rounded. For example, 1.6 in the speed range gives (1.6-0.5)/0.25 = 4.4, which rounds to 4,
// while 5.0 clamps to 3.0 and gives 10.
int sliderPosition(const SliderRange& range, double value) {
    if (std::isnan(value) || range.positions == 0) return 0;
    double clamped = std::clamp(value, range.minimum, range.maximum);
    return static_cast<int>(std::lround((clamped - range.minimum) / range.step));
}

// Returns the first choice whose tag compares equal to the value. Values holding different types
// never compare equal, so a double 20 matches no int64 tag.
std::optional<int> choiceIndex(const RowSpec& row, const defaults::Value& value) {
    for (std::size_t i = 0; i < row.choices.size(); ++i) {
        if (row.choices[i].tag == value) return static_cast<int>(i);
    }
    return std::nullopt;
}

// A row without a key visits monostate and yields the empty name.
std::string keyName(const RowSpec& row) {
    return std::visit([](auto key) -> std::string {
        if constexpr (std::is_same_v<decltype(key), std::monostate>) {
            return {};
        } else {
            return key->name();
        }
    }, row.key);
}

// Rejects rows without a key, namely the login item and display rows. This means later visitKey
// calls through this binding never reach the monostate branch. The row is held by reference and
// must outlive the binding.
KeyBinding::KeyBinding(const RowSpec& row) : row_(row) {
    if (std::holds_alternative<std::monostate>(row.key)) {
        throw std::invalid_argument("row \"" + row.label + "\" has no plain settings key");
    }
}

// std::visit needs every branch to return the same type. The callable must therefore return one
// type for every key type, which is why set's lambda returns 0.
template <class F>
auto visitKey(const KeyRef& key, F f) {
    return std::visit([&](auto k) {
        if constexpr (std::is_same_v<decltype(k), std::monostate>) {
            throw std::logic_error("settings row without a key");
            return f(&K::hideMenuBarIcon);  // never reached; gives the lambda its type
        } else {
            return f(k);
        }
    }, key);
}

defaults::Value KeyBinding::defaultValue() const {
    return visitKey(row_.key, [](auto key) { return toValue(key->defaultValue()); });
}

// Reads the typed value from the store and wraps it, widening floats to doubles.
defaults::Value KeyBinding::get() const {
    return visitKey(row_.key, [](auto key) { return toValue(SettingsStore::readValue(*key)); });
}

// Converts first, so a mistyped value throws before anything is written.
void KeyBinding::set(const defaults::Value& value) {
    visitKey(row_.key, [&](auto key) {
        using T = typename std::remove_pointer_t<decltype(key)>::Value;
        SettingsStore::writeValue(*key, fromValue<T>(key->name(), value));
        return 0;
    });
}

// Subscribes to the typed key's change stream and wraps each new value before calling the handler.
// The handler is copied into the sink. The subscription is tied to the returned Cancellable, which
// the caller must keep.
rx::Cancellable KeyBinding::onChange(std::function<void(const defaults::Value&)> handler) const {
    return visitKey(row_.key, [&](auto key) {
        using T = typename std::remove_pointer_t<decltype(key)>::Value;
        return SettingsStore::changes(*key, false).sink([handler](const SettingsChange<T>& change) {
            handler(toValue(change.newValue));
        });
    });
}

// A stored value that is not a bool reads as off.
bool KeyBinding::getBool() const {
    Value v = get();
    return std::holds_alternative<bool>(v) && std::get<bool>(v);
}

// A value that is not a double is treated as 0.0, which is then clamped to the range's minimum.
int KeyBinding::sliderPosition() const {
    Value v = get();
    return app::sliderPosition(row_.slider, std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0);
}

// Stores the position's value as a double; for a float key, set narrows it.
void KeyBinding::setSliderPosition(int position) { set(Value(sliderValue(row_.slider, position))); }

std::optional<int> KeyBinding::choice() const { return choiceIndex(row_, get()); }

// The bounds check comes before the index is used. The chosen tag is written exactly as it stands.
void KeyBinding::choose(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= row_.choices.size()) {
        throw std::out_of_range("picker \"" + row_.label + "\" has no entry " + std::to_string(index));
    }
    set(row_.choices[static_cast<std::size_t>(index)].tag);
}

// An empty log is replaced by one that writes each line through sys::sayLine.
LoginItemToggle::LoginItemToggle(sys::LoginItem& item, Log log) : item_(item), log_(std::move(log)) {
    if (!log_) log_ = [](const std::string& line) { sys::sayLine(line); };
}

bool LoginItemToggle::isOn() const { return item_.status() == sys::LoginItemStatus::enabled; }

// Errors from registering or unregistering are logged and not rethrown. The returned state is
// re-read from the item, so after a failure it is the unchanged state.
bool LoginItemToggle::setOn(bool on) {
    try {
        if (on) {
            item_.registerItem();
        } else {
            item_.unregisterItem();
        }
    } catch (const std::exception& error) {
        log_(std::string("Failed to ") + (on ? "register" : "unregister") + " the login item: " + error.what());
    }
    return isOn();
}

// Null screens are skipped. The rest keep their system order.
std::vector<DisplayScreen> currentDisplayScreens() {
    std::vector<DisplayScreen> result;
    for (const auto& screen : appkit::Screen::screens()) {
        if (screen) result.push_back({screen->uuid(), screen->localizedName()});
    }
    return result;
}

std::vector<DisplayEntry> displayEntries(const std::vector<Display>& all, const std::vector<DisplayScreen>& screens) {
    std::vector<DisplayEntry> entries;
    for (const Display& display : all) entries.push_back({display, displayName(display, screens)});
    return entries;
}

std::string displayName(const Display& display, const std::vector<DisplayScreen>& screens) {
    for (const DisplayScreen& screen : screens) {
        if (screen.uuid == display.id) return screen.localizedName;
    }
    return "<Unknown name>";
}

// When nothing is stored, the result is none even if a main display exists. When a display is
// stored but no current screen shows it, the result falls back to main, which may itself be none.
std::optional<Display> displaySelection(const std::optional<Display>& stored, const std::vector<DisplayScreen>& screens,
                                        const std::optional<Display>& main) {
    if (!stored) return std::nullopt;
    for (const DisplayScreen& screen : screens) {
        if (screen.uuid == stored->id) return stored;
    }
    return main;
}

// Returns false when a display is already stored or there is no main display.
bool storeMainDisplayIfUnset(const std::optional<Display>& main) {
    // Writing none to an unset key would change nothing but still notify, and the row re-runs
    // this on every change of the key.
    if (SettingsStore::readValue(K::display) || !main) return false;
    SettingsStore::writeValue(K::display, main);
    return true;
}

// The every-display title comes last, so its index equals entries.size(). With two displays,
// indices 0 and 1 are the displays and 2 is every display.
std::vector<std::string> displayPickerTitles(const std::vector<DisplayEntry>& entries) {
    std::vector<std::string> titles;
    titles.reserve(entries.size() + 1);
    for (const DisplayEntry& entry : entries) titles.push_back(entry.name);
    titles.emplace_back(EVERY_DISPLAY_TITLE);
    return titles;
}

// Every display takes precedence over any selection. A selection that is not among the entries
// gives none.
std::optional<std::size_t> displayPickerIndex(const std::vector<DisplayEntry>& entries,
                                              const std::optional<Display>& selected, bool everyDisplay) {
    if (everyDisplay) return entries.size();
    if (!selected) return std::nullopt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].display == *selected) return i;
    }
    return std::nullopt;
}

// Index entries.size() turns every display on and leaves the stored display untouched. A larger
// index stores nothing. Any other index stores its display, then removes the every-display key,
// but only when the store actually holds a value for it.
void chooseDisplayPickerEntry(const std::vector<DisplayEntry>& entries, std::size_t index) {
    if (index == entries.size()) {
        SettingsStore::writeValue(K::everyDisplay, true);
        return;
    }
    if (index > entries.size()) return;
    SettingsStore::writeValue(K::display, std::optional<Display>(entries[index].display));
    // Off is the key's absence: the store then holds what it held before the choice existed.
    defaults::UserDefaults& store = K::everyDisplay.store();
    if (store.persistentObject(K::everyDisplay.name())) store.remove(K::everyDisplay.name());
}

}  // namespace app
