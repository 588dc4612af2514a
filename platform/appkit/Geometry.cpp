/*
 * Formats a rectangle as text for logs and test messages.
 */
#include "platform/appkit/Geometry.h"

#include <charconv>

namespace appkit {

namespace {
std::string number(double v) {
    char buf[32];
    // to_chars with no format gives the shortest text that reads back to the same double, for
    // example 1512.0 becomes "1512" and 0.5 becomes "0.5". Thirty-two characters hold any such
    // form.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
}  // namespace

std::string Rect::toString() const {
    return "(" + number(origin.x) + ", " + number(origin.y) + ", " + number(size.width) + ", " +
           number(size.height) + ")";
}

}  // namespace appkit
