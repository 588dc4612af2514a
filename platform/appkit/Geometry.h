// Geometry of screens and windows: points with the origin at the bottom left of the first
// screen, y growing upwards, as the window system the shell was written for counts them.
#pragma once

#include <ostream>
#include <string>

namespace appkit {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    static Rect make(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    bool operator==(const Rect&) const = default;
    // "(x, y, width, height)" with the engine's shortest number form.
    std::string toString() const;
};

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    bool operator==(const Color&) const = default;
};

// Readable test failures.
inline std::ostream& operator<<(std::ostream& out, const Rect& rect) { return out << rect.toString(); }

}  // namespace appkit
