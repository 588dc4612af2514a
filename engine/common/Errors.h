// The engine's error kinds. The engine throws them and never catches them; the application side
// turns one that escapes into a fatal stop.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A plain engine exception with a fixed message ("Timer not found", "position is not set").
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

// An argument outside what a routine accepts ("left == right", "near <= 0.0f", ...).
class InvalidArgumentError : public EngineError {
public:
    using EngineError::EngineError;
};

// Any array access outside an array.
class IndexOutOfRangeError : public EngineError {
public:
    using EngineError::EngineError;
};

// Integer division or remainder by zero.
class ArithmeticError : public EngineError {
public:
    using EngineError::EngineError;
};

// An object of another class where a subclass is required.
class TypeError : public EngineError {
public:
    using EngineError::EngineError;
};

// An absent object where one is required.
class NullReferenceError : public EngineError {
public:
    using EngineError::EngineError;
};

}  // namespace engine
