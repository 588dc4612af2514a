// The JSON form of the application domain: one object whose members are the entries. Integers are
// written without a fraction and doubles always with one (or an exponent), so each reads back as
// the kind it was written as. Reading accepts any JSON; members of a kind no entry can hold
// (null, arrays, objects, a text or a name that is not UTF-8) are listed instead of loaded.
// - JSON is UTF-8: writing turns bytes of a text or a name that are not into U+FFFD, so that
//   nothing written is refused when read.
#pragma once

#include <string>
#include <vector>

#include "platform/defaults/UserDefaults.h"

namespace defaults::json {

std::string write(const Entries& entries);

struct Parsed {
    Entries entries;
    // "key" and the kind it holds ("null", "an array", "an object", "a number out of range", "a text
    // that is not UTF-8"; the key itself with U+FFFD for bytes that are not UTF-8).
    std::vector<std::pair<std::string, std::string>> unsupported;
};

// Throws DefaultsError with the line, the column and what was expected when `text` is not JSON
// or not an object.
Parsed parse(const std::string& text);

}  // namespace defaults::json
