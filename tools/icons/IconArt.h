// The application's images, drawn from one description so the raster and vector forms agree: a
// small skyline under a crescent moon. Shapes are signed distance functions in a unit square
// (y down); the rasteriser supersamples their coverage, the SVG writer emits the same shapes.
// Decisions: the status-bar image is a light shape inside a dark outline, so it reads on light
// and dark panels alike; its disabled form is the same shape greyed and faded; the symbolic form
// is the bare shape in one colour for trays that recolour icons themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icongen {

struct Box {
    float x0, y0, x1, y1;  // left, top, right, bottom
};
struct Circle {
    float cx, cy, r;
};
// The part of `disc` outside `cut`.
struct Crescent {
    Circle disc, cut;
};

struct Symbol {
    std::vector<Box> buildings;
    Crescent moon;
};
// The skyline and moon of every image.
const Symbol& symbol();

struct Rgba8 {
    std::uint8_t r, g, b, a;
};
struct Raster {
    int size = 0;
    std::vector<Rgba8> pixels;  // row by row from the top, straight (not premultiplied) alpha
    const Rgba8& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * size + x]; }
};

enum class StatusLook { normal, disabled };

// The status-bar image at `size` pixels square.
Raster statusImage(int size, StatusLook look);
// The application icon: the symbol in night colours on a rounded square of sky, lit windows.
Raster applicationIcon(int size);

std::string applicationIconSvg();
std::string symbolicSvg();

// Writes an 8-bit RGBA PNG; throws std::runtime_error naming the file when it cannot.
void writePng(const std::string& path, const Raster& image);

}  // namespace icongen
