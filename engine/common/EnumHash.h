// The hash an enumeration entry contributes to a value record's hash. It is the 31 x h hash of the
// entry's name text, so it is the same in every run and on every machine (an identity hash would
// not be) and does not change when entries are added to the enumeration.
#pragma once

#include <cstdint>

#include "engine/common/Enum.h"

namespace engine {

template <typename E>
constexpr std::uint32_t enumHash(E e) {
    std::uint32_t h = 0;
    for (char c : name(e)) h = 31u * h + static_cast<unsigned char>(c);
    return h;
}

}  // namespace engine
