// A two-way binding: a way to read a value and a way to write it, detached from where the value
// lives, so that a control (a check box, a slider) can be attached to any source of truth.
#pragma once

#include <functional>
#include <utility>

namespace rx {

template <class T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(const T&)> set) : get_(std::move(get)), set_(std::move(set)) {}

    T get() const { return get_(); }
    void set(const T& value) const { set_(value); }

    // A binding of another type over this one, converting in both directions.
    template <class U, class ToU, class FromU>
    Binding<U> transformed(ToU toU, FromU fromU) const {
        Binding self = *this;
        return Binding<U>([self, toU] { return toU(self.get()); },
                          [self, fromU](const U& value) { self.set(fromU(value)); });
    }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
};

}  // namespace rx
