// The application side's error values and its fatal stop. Recoverable failures (a resource that
// cannot be loaded, a shader that is missing) are thrown as RuntimeError and decided by the caller;
// programming errors end the process at once through fatalStop, which prints the category, the
// fixed message and the source position on standard error and exits with a non-zero status.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace app {

// The one error value the renderer's loaders and shader lookups throw.
struct RuntimeError {
    std::string description;

    const std::string& localizedDescription() const { return description; }
};

// A resource file that exists but cannot be used as it stands (too short, inconsistent header).
// Callers that turn a RuntimeError into a stop add this detail, since it names what is wrong.
struct InvalidResourceError : RuntimeError {};

// The detail of a loader's stop when memory ran out while it read or converted a file, which
// is as fatal as a damaged file and must not end in an uncaught exception.
inline constexpr char OUT_OF_MEMORY[] = "there is not enough memory to load it";

// The fixed reasons of programmer-error stops.
struct FatalReason {
    std::string reason;

    const std::string& toString() const { return reason; }

    static const FatalReason shouldNeverBeReached;
    static const FatalReason notYetImplemented;
    static const FatalReason mustBeOverridden;
    static const FatalReason shouldNeverBeCalled;
};

// Exit status of every fatal stop.
inline constexpr int kFatalExitStatus = 70;

// Prints "Fatal error: <message>" and the source position, then ends the process.
[[noreturn]] void fatalStop(std::string_view message,
                            std::source_location where = std::source_location::current());

// As above with an explicit source position.
[[noreturn]] void fatalStopAt(std::string_view message, std::string_view file, unsigned line);

// Stops with the message function + ": " + reason.
[[noreturn]] void fatalError(const FatalReason& because, std::string_view function, std::string_view file,
                             unsigned line);

}  // namespace app
