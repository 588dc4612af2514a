// TimersMap: a scene's named animation timers, advanced together from the frame time. Keys are
// entries of any ENGINE_ENUM; a key is stored as (its enumeration's identity, ordinal), so one
// non-template map serves every scene and entries of different enumerations never collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>

#include "engine/common/Enum.h"
#include "engine/timers/TimerParams.h"

namespace engine {

template <typename E>
concept TimerKey = std::is_enum_v<E> && requires(E e) { engineEnumNames(e); };

class TimersMap {
public:
    TimersMap();

    // Registers a timer at 0 under key, replacing any previous timer of that key.
    template <TimerKey E>
    void addKey(E key, float period, bool rotating = true) {
        addKey(keyOf(key), period, rotating);
    }

    // The current fraction of key's timer; raises EngineError "Timer not found".
    template <TimerKey E>
    float get(E key) const {
        return get(keyOf(key));
    }

    // Sets key's fraction (period and rotating unchanged); raises "Timer not found".
    template <TimerKey E>
    void set(E key, float value) {
        set(keyOf(key), value);
    }

    // Advances every timer from the previous call's time (0.0 at first) to timeNow, in milliseconds.
    void iterate(double timeNow);

private:
    struct Key {
        const void* type;
        std::int32_t ordinal;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return std::hash<const void*>()(k.type) * 31u + static_cast<std::size_t>(k.ordinal);
        }
    };

    // One object per enumeration type; its address identifies the type across translation units.
    template <typename E>
    static inline const char typeTag = 0;

    template <typename E>
    static Key keyOf(E key) {
        return Key{&typeTag<E>, ordinal(key)};
    }

    void addKey(Key key, float period, bool rotating);
    float get(Key key) const;
    void set(Key key, float value);

    std::unordered_map<Key, TimerParams, KeyHash> timers_;
    double lastTime_ = 0.0;
};

}  // namespace engine
