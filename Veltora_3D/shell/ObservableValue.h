// An observable holder of a value that announces a change (objectWillChange) on every event of a
// source stream. The subscription reaches the object through a weak reference, so it never keeps
// it alive; the object itself never changes its value.
#pragma once

#include <memory>
#include <optional>

#include "platform/rx/Rx.h"

namespace app {

template <class T>
class ObservableValue : public rx::ObservableObject, public std::enable_shared_from_this<ObservableValue<T>> {
    struct Token {};

public:
    template <class Event>
    static std::shared_ptr<ObservableValue> make(T value, const rx::Publisher<Event>& source) {
        auto object = std::make_shared<ObservableValue>(Token{}, std::move(value));
        std::weak_ptr<ObservableValue> weak = object;
        object->publisher = source.sinkWeak(weak, [](ObservableValue& self) { self.objectWillChange.send(); });
        return object;
    }

    ObservableValue(Token, T value) : wrappedValue(std::move(value)) {}

    std::optional<rx::Cancellable> publisher;
    const T wrappedValue;
};

}  // namespace app
