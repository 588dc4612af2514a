// The application's settings keys and the typed settings store's operations on them.
// A key is a process-wide constant (name and default) over the standard user defaults; its default
// is registered in the store's registration domain the first time the key is used with a store, so
// a test that installs a fresh standard store gets the defaults registered there too. Values are
// converted to and from their stored form by SettingsCodec<T>; an entry that does not convert
// reads as the key's default, is reported once, and stays stored.
// The view side (SettingsProperty, SettingsToggle) is free of any UI toolkit: a control attaches to
// a Binding and redraws on objectWillChange.
#pragma once

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Veltora_3D/shell/Display.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/rx/Rx.h"

namespace app {

// The stored form of a key's type. fromStored gives the value, or an error text naming the key.
template <class T>
struct SettingsCodec;

template <class T>
struct NativeSettingsCodec {
    static std::optional<defaults::Value> toStored(const T& value) { return defaults::Value(value); }
    static defaults::Read<T> fromStored(const std::string& name, const defaults::Value& stored) {
        return defaults::convert<T>(name, stored);
    }
};

template <>
struct SettingsCodec<bool> : NativeSettingsCodec<bool> {};
template <>
struct SettingsCodec<std::int64_t> : NativeSettingsCodec<std::int64_t> {};
template <>
struct SettingsCodec<double> : NativeSettingsCodec<double> {};
template <>
struct SettingsCodec<std::string> : NativeSettingsCodec<std::string> {};

// 32-bit floats are stored as floating-point numbers; a stored number beyond the float range
// does not convert.
template <>
struct SettingsCodec<float> {
    static std::optional<defaults::Value> toStored(float value) { return defaults::Value(static_cast<double>(value)); }
    static defaults::Read<float> fromStored(const std::string& name, const defaults::Value& stored);
};

// An optional Display is stored as its UUID's text; none removes the entry.
template <>
struct SettingsCodec<std::optional<Display>> {
    static std::optional<defaults::Value> toStored(const std::optional<Display>& display);
    static defaults::Read<std::optional<Display>> fromStored(const std::string& name, const defaults::Value& stored);
};

// The longest stored text a key takes, and what its texts are, for the refusal. Far beyond any
// real value: a longer text (a damaged or hostile file) is a wrong-typed value, refused before it
// is copied into every subscriber's change.
struct TextLimit {
    std::size_t maxBytes = 1024;
    const char* holds = "value of this setting";
};
inline constexpr TextLimit FONT_NAME_LIMIT{256, "font name"};
inline constexpr TextLimit TIME_FORMAT_LIMIT{256, "time format"};

// A key added later may leave its default out of the registration domain, so the
// store reads exactly as it did before the key existed until the key is written.
enum class DefaultRegistration { registered, unregistered };

template <class T>
class SettingsKey {
public:
    using Value = T;

    SettingsKey(std::string name, T defaultValue, TextLimit textLimit = {},
                DefaultRegistration registration = DefaultRegistration::registered)
        : name_(std::move(name)), default_(std::move(defaultValue)), textLimit_(textLimit),
          registers_(registration == DefaultRegistration::registered) {}
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    const std::string& name() const { return name_; }
    const T& defaultValue() const { return default_; }
    const TextLimit& textLimit() const { return textLimit_; }

    // The standard user defaults, with this key's default registered in them (unless it is not).
    defaults::UserDefaults& store() const {
        defaults::UserDefaults& store = defaults::UserDefaults::standard();
        std::uint64_t id = store.instanceId();
        if (registers_ && registeredIn_.exchange(id) != id) {
            if (std::optional<defaults::Value> stored = SettingsCodec<T>::toStored(default_)) {
                store.registerDefaults({{name_, *stored}});
            }
        }
        return store;
    }

private:
    std::string name_;
    T default_;
    TextLimit textLimit_;
    bool registers_;
    mutable std::atomic<std::uint64_t> registeredIn_{0};
};

// One change of a key: the new and the old value, each the default where there was no entry or
// it did not convert.
template <class T>
struct SettingsChange {
    T newValue;
    T oldValue;
};

namespace SettingsStore {

namespace detail {
std::string textTooLong(const std::string& name, std::size_t bytes, const TextLimit& limit);

template <class T>
T decode(const SettingsKey<T>& key, defaults::UserDefaults& store, const std::optional<defaults::Value>& stored) {
    if (!stored) return key.defaultValue();
    if (const std::string* text = std::get_if<std::string>(&*stored); text && text->size() > key.textLimit().maxBytes) {
        store.reportUnreadable(key.name(), textTooLong(key.name(), text->size(), key.textLimit()));
        return key.defaultValue();
    }
    defaults::Read<T> read = SettingsCodec<T>::fromStored(key.name(), *stored);
    if (read.value) return std::move(*read.value);
    store.reportUnreadable(key.name(), read.error);
    return key.defaultValue();
}
}  // namespace detail

// The looked-up value converted to the key's type, else the key's default.
template <class T>
T readValue(const SettingsKey<T>& key) {
    defaults::UserDefaults& store = key.store();
    return detail::decode(key, store, store.object(key.name()));
}

// Stores the value's stored form in the application domain; a value without one (a none
// display) removes the entry instead.
template <class T>
void writeValue(const SettingsKey<T>& key, const T& value) {
    defaults::UserDefaults& store = key.store();
    if (std::optional<defaults::Value> stored = SettingsCodec<T>::toStored(value)) {
        store.set(key.name(), std::move(*stored));
    } else {
        store.remove(key.name());
    }
}

// Every write of the key through the store, delivered synchronously on the writing thread. With
// startWithCurrent the current value comes first, during the subscription, with the default as
// its old value. The store is the standard one at the moment of subscribing; the key must
// outlive the subscription (the keys are process-wide constants).
template <class T>
rx::Publisher<SettingsChange<T>> changes(const SettingsKey<T>& key, bool startWithCurrent) {
    const SettingsKey<T>* k = &key;
    return rx::Publisher<SettingsChange<T>>([k, startWithCurrent](std::function<void(const SettingsChange<T>&)> receiver) {
        defaults::UserDefaults& store = k->store();
        rx::Cancellable handle = store.observe(k->name()).sink([k, &store, receiver](const defaults::Change& change) {
            receiver(SettingsChange<T>{detail::decode(*k, store, change.newValue), detail::decode(*k, store, change.oldValue)});
        });
        if (startWithCurrent) receiver(SettingsChange<T>{readValue(*k), k->defaultValue()});
        return handle;
    });
}

}  // namespace SettingsStore

// The view-side property of one key: its value, a setter, a two-way binding, and a change
// announcement (objectWillChange) after every write of the key from whatever side.
template <class T>
class SettingsProperty : public rx::ObservableObject {
public:
    explicit SettingsProperty(const SettingsKey<T>& key)
        : key_(key), subscription_(SettingsStore::changes(key, false).sink([this] { objectWillChange.send(); })) {}

    T get() const { return SettingsStore::readValue(key_); }
    void set(const T& value) const { SettingsStore::writeValue(key_, value); }
    rx::Binding<T> binding() const {
        const SettingsKey<T>* key = &key_;
        return rx::Binding<T>([key] { return SettingsStore::readValue(*key); },
                              [key](const T& value) { SettingsStore::writeValue(*key, value); });
    }
    const SettingsKey<T>& key() const { return key_; }

private:
    const SettingsKey<T>& key_;
    rx::Cancellable subscription_;
};

// A toggle control bound to a Boolean key, with a label. `action`, when given, runs with the new
// value whenever the key changes while the toggle is shown (it is shown from construction until
// setShown(false)).
class SettingsToggle : public rx::ObservableObject {
public:
    SettingsToggle(std::string label, const SettingsKey<bool>& key, std::function<void(bool)> action = {});

    const std::string& label() const { return label_; }
    const SettingsKey<bool>& key() const { return property_.key(); }
    bool isOn() const { return property_.get(); }
    // What flipping the control does: stores the value at once.
    void setOn(bool on) const { property_.set(on); }
    rx::Binding<bool> binding() const { return property_.binding(); }

    bool isShown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }

private:
    std::string label_;
    SettingsProperty<bool> property_;
    std::function<void(bool)> action_;
    bool shown_ = true;
    rx::Cancellable subscription_;
};

// The eighteen keys, in declaration order.
namespace SettingsKeys {
extern const SettingsKey<bool> hideMenuBarIcon;
extern const SettingsKey<std::optional<Display>> display;
extern const SettingsKey<bool> deactivateOnBattery;
extern const SettingsKey<bool> showOnAllSpaces;
extern const SettingsKey<bool> bringBrowsingModeToFront;
extern const SettingsKey<bool> muteAudio;
extern const SettingsKey<bool> extendBrellBelowMenuBar;
extern const SettingsKey<std::int64_t> fps;
extern const SettingsKey<bool> lowPowerMode;
extern const SettingsKey<bool> batteryMode;
extern const SettingsKey<bool> sceneVignette;
extern const SettingsKey<float> sceneSpeed;
extern const SettingsKey<bool> sceneBatteryLevel;
extern const SettingsKey<std::string> clockFont;
extern const SettingsKey<std::string> clockFormat;
extern const SettingsKey<bool> clockEnabled;
extern const SettingsKey<double> clockOpacity;
extern const SettingsKey<float> clockSize;
// Beyond the eighteen: the drawing pipeline, "automatic" (light on a software rasteriser), "full"
// or "light".
extern const SettingsKey<std::string> quality;
// Beyond the eighteen: the wallpaper on every display at once. Not registered: absent means off,
// and the `display` key keeps its meaning beside it.
extern const SettingsKey<bool> everyDisplay;
}  // namespace SettingsKeys

}  // namespace app
