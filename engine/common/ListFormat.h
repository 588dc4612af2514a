// The printed form of a list inside a value record: its elements' printed forms inside square
// brackets, separated by ", " ("[]" when empty).
#pragma once

#include <string>

namespace engine {

template <typename Range, typename ElementText>
std::string formatList(const Range& range, ElementText elementText) {
    std::string text = "[";
    bool first = true;
    for (const auto& e : range) {
        if (!first) text += ", ";
        first = false;
        text += elementText(e);
    }
    text += "]";
    return text;
}

}  // namespace engine
