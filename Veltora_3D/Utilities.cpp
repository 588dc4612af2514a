#include "Veltora_3D/Utilities.h"

#include <string>

#include "platform/mtk/ProcessLink.h"

namespace app {

const FatalReason FatalReason::shouldNeverBeReached{"Should never be reached during execution."};
const FatalReason FatalReason::notYetImplemented{"Not yet implemented."};
const FatalReason FatalReason::mustBeOverridden{"Must be overridden in subtype."};
const FatalReason FatalReason::shouldNeverBeCalled{"Should never be called."};

void fatalStopAt(std::string_view message, std::string_view file, unsigned line) {
    // One write, so that the message is not interleaved with other output of the process.
    std::string text = "Fatal error: ";
    text.append(message);
    text.append("\n  at ");
    text.append(file);
    text.push_back(':');
    text.append(std::to_string(line));
    mtk::sayLine(text);
    // Nothing is cleaned up: every setting is already stored when it changes.
    mtk::endAbruptly(kFatalExitStatus);
}

void fatalStop(std::string_view message, std::source_location where) {
    fatalStopAt(message, where.file_name(), where.line());
}

void fatalError(const FatalReason& because, std::string_view function, std::string_view file, unsigned line) {
    std::string message(function);
    message.append(": ");
    message.append(because.reason);
    fatalStopAt(message, file, line);
}

}  // namespace app
