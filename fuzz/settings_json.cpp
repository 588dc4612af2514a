// The settings file's JSON: whatever parses is written back and must read back the same, and
// whatever bytes a name or a text holds are written as JSON that reads back with nothing refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/defaults/live/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    defaults::json::Parsed parsed;
    try {
        parsed = defaults::json::parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const defaults::DefaultsError&) {
        return 0;
    }
    const std::string written = defaults::json::write(parsed.entries);
    const defaults::json::Parsed again = defaults::json::parse(written);
    if (again.entries != parsed.entries || !again.unsupported.empty()) __builtin_trap();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const defaults::json::Parsed raw = defaults::json::parse(defaults::json::write({{bytes, defaults::Value(bytes)}}));
    if (raw.entries.size() != 1 || !raw.unsupported.empty()) __builtin_trap();
    return 0;
}
