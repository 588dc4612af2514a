// Observable objects: a reference-type object announces, through objectWillChange, that it is
// about to change, so observers (views) redraw. Published<T> is a field that announces its owner's
// change before each store, and offers its own stream of values that starts with the current one.
#pragma once

#include <utility>

#include "platform/rx/Subjects.h"

namespace rx {

class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    PassthroughSubject<Void> objectWillChange;
};

template <class T>
class Published {
public:
    Published(ObservableObject& owner, T initial) : owner_(owner), subject_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    T get() const { return subject_.value(); }
    // Every store announces, also one that keeps the value (as a settable published field does).
    void set(const T& value) {
        owner_.objectWillChange.send();
        subject_.send(value);
    }
    Published& operator=(const T& value) {
        set(value);
        return *this;
    }

    Publisher<T> publisher() const { return subject_.publisher(); }

private:
    ObservableObject& owner_;
    CurrentValueSubject<T> subject_;
};

}  // namespace rx
