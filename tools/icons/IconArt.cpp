/*
 * Draws a night-city symbol, five building boxes under a crescent moon, both as raster images and
 * as SVG text. Rasters are built from signed distance functions: each Layer pairs a shape's
 * distance with a colour, and rasterise composites the layers in order using 4×4 supersampled
 * coverage. statusImage draws the symbol with an outline; applicationIcon draws a rounded sky
 * square with stars, the moon, towers and windows, leaving out some detail at small sizes. The SVG
 * functions write the symbol's shapes as paths and rects. Everything reads the one symbol(), which
 * lives in a unit square.
 */
#include "tools/icons/IconArt.h"

#include "tools/png/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace icongen {

namespace {

struct Colour {
    float r, g, b, a;
};

// The signed distance to a box is negative inside, with its magnitude equal to the distance to the
// nearest edge, and Euclidean outside. For the box 0..1 and the point (1.5, 0.5): dx = 0.5, dy =
// -0.5, giving 0.5.
float boxDistance(const Box& b, float x, float y) {
    const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    const float dx = std::abs(x - cx) - (b.x1 - b.x0) / 2, dy = std::abs(y - cy) - (b.y1 - b.y0) / 2;
    const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    return outside + std::min(std::max(dx, dy), 0.0f);
}
float circleDistance(const Circle& c, float x, float y) { return std::hypot(x - c.cx, y - c.cy) - c.r; }
float crescentDistance(const Crescent& m, float x, float y) {
    // The max of the disc's distance and the negated cut's distance is negative only inside the
    // disc and outside the cut.
    return std::max(circleDistance(m.disc, x, y), -circleDistance(m.cut, x, y));
}
float skylineDistance(const Symbol& s, float x, float y) {
    // Starts at 1e9 as "far away", so the first building always replaces it.
    float d = 1e9f;
    for (const Box& b : s.buildings) d = std::min(d, boxDistance(b, x, y));
    return d;
}
float symbolDistance(const Symbol& s, float x, float y) {
    return std::min(skylineDistance(s, x, y), crescentDistance(s.moon, x, y));
}
float roundedSquareDistance(float x, float y, float inset, float radius) {
    // half is the length of the straight part from the centre: with inset 0.03 and radius 0.19 it
    // is 0.28, so the square's edges lie at 0.5 ± 0.47.
    const float half = 0.5f - inset - radius;
    const float dx = std::abs(x - 0.5f) - half, dy = std::abs(y - 0.5f) - half;
    return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - radius;
}

// A layer: where it covers (distance below 0) and its colour there.
struct Layer {
    std::function<float(float, float)> distance;
    std::function<Colour(float, float)> colour;
};

Raster rasterise(int size, const std::vector<Layer>& layers) {
    constexpr int SAMPLES = 4;  // per side of a pixel
    Raster out;
    out.size = size;
    out.pixels.resize(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Composite premultiplied, layer over layer, each with its supersampled coverage.
            float r = 0, g = 0, b = 0, a = 0;
            // The colour is read once at the pixel centre, while coverage is counted per
            // subsample.
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            for (const Layer& layer : layers) {
                int inside = 0;
                for (int sy = 0; sy < SAMPLES; ++sy) {
                    for (int sx = 0; sx < SAMPLES; ++sx) {
                        const float su = (x + (sx + 0.5f) / SAMPLES) / size, sv = (y + (sy + 0.5f) / SAMPLES) / size;
                        inside += layer.distance(su, sv) < 0 ? 1 : 0;
                    }
                }
                // A layer that covers no subsample is skipped and leaves the pixel unchanged.
                if (inside == 0) continue;
                const Colour c = layer.colour(u, v);
                // For example, 8 of 16 samples covered with a colour alpha of 1 gives an alpha of
                // 0.5.
                const float alpha = c.a * static_cast<float>(inside) / (SAMPLES * SAMPLES);
                // The "over" operator on premultiplied values: the new colour is weighted by alpha
                // and what lies beneath keeps (1 - alpha).
                r = c.r * alpha + r * (1 - alpha);
                g = c.g * alpha + g * (1 - alpha);
                b = c.b * alpha + b * (1 - alpha);
                a = alpha + a * (1 - alpha);
            }
            auto byte = [](float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); };
            // Divides the premultiplied colour by alpha to store straight colour, and writes fully
            // transparent pixels as all zeros.
            out.pixels[static_cast<std::size_t>(y) * size + x] =
                a > 0 ? Rgba8{byte(r / a), byte(g / a), byte(b / a), byte(a)} : Rgba8{0, 0, 0, 0};
        }
    }
    return out;
}

Colour plain(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

// The sky gradient's end colours, blended by v from top to bottom.
const Colour SKY_TOP = plain(0.05f, 0.07f, 0.20f), SKY_BOTTOM = plain(0.20f, 0.13f, 0.38f);
const Colour MOON = plain(0.97f, 0.92f, 0.72f), TOWERS = plain(0.02f, 0.03f, 0.07f), WINDOW = plain(1.0f, 0.78f, 0.38f);
constexpr float ICON_INSET = 0.03f, ICON_RADIUS = 0.19f;

// The symbol inside the icon's rounded square: scaled about the centre so it clears the corners.
constexpr float ICON_SCALE = 0.78f;
// Inverts a 0.78 scale about the centre: the icon point 0.89 maps to 1.0 in symbol space.
float toSymbol(float p) { return (p - 0.5f) / ICON_SCALE + 0.5f; }

struct Star {
    float x, y, r;
};
const std::vector<Star>& stars() {
    static const std::vector<Star> s{{0.22f, 0.20f, 0.012f}, {0.36f, 0.12f, 0.009f}, {0.30f, 0.32f, 0.008f},
                                     {0.50f, 0.22f, 0.010f}, {0.14f, 0.38f, 0.008f}, {0.46f, 0.36f, 0.007f}};
    return s;
}

// Lit windows: a grid in each building, every other cell lit by a fixed pattern.
std::vector<Box> windows() {
    std::vector<Box> out;
    const Symbol& s = symbol();
    int n = 0;
    for (const Box& b : s.buildings) {
        // Rows are 0.075 apart with windows 0.04 tall, and a row stops once a window would come
        // within 0.02 of the building's bottom.
        for (float y = b.y0 + 0.05f; y + 0.04f < b.y1 - 0.02f; y += 0.075f) {
            for (float x = b.x0 + 0.04f; x + 0.035f < b.x1 - 0.02f; x += 0.065f) {
                // n counts cells across all buildings, so the pattern carries on from one building
                // to the next. Two cells in every five are lit: of n = 0 to 4, only n = 1 and n =
                // 4 pass.
                if ((n++ * 7 + 3) % 5 < 2) out.push_back({x, y, x + 0.035f, y + 0.04f});
            }
        }
    }
    return out;
}

std::string number(float value) {
    char text[32];
    // Writes SVG coordinates with two decimals.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The crescent as two arcs between the circles' crossings (no masks: SVG Tiny renderers lack them).
std::string crescentPath(const Crescent& m, float scale) {
    const Circle& a = m.disc;
    const Circle& b = m.cut;
    const float dx = b.cx - a.cx, dy = b.cy - a.cy, d = std::hypot(dx, dy);
    // Standard circle crossing: `along` is the distance from the disc's centre to the common
    // chord, and `across` is half the chord, clamped at 0. For the moon, d ≈ 0.114, along ≈ 0.100
    // and across ≈ 0.149.
    const float along = (d * d + a.r * a.r - b.r * b.r) / (2 * d);
    const float across = std::sqrt(std::max(a.r * a.r - along * along, 0.0f));
    const float mx = a.cx + along * dx / d, my = a.cy + along * dy / d;
    // p1 and p2 are the two crossings, offset from the chord's midpoint at right angles to the
    // line between the centres.
    const float p1x = mx - across * dy / d, p1y = my + across * dx / d;
    const float p2x = mx + across * dy / d, p2y = my - across * dx / d;
    // Which way round each arc goes: through the disc's far side, back along the cut's near side.
    auto flags = [](const Circle& c, float fromX, float fromY, float toX, float toY, float viaX, float viaY) {
        auto angle = [&c](float x, float y) { return std::atan2(y - c.cy, x - c.cx); };
        auto forward = [](float from, float to) {
            float span = to - from;
            while (span < 0) span += 2 * std::numbers::pi_v<float>;
            return span;
        };
        const float from = angle(fromX, fromY), to = angle(toX, toY), via = angle(viaX, viaY);
        // Chooses the sweep direction whose forward path reaches `via` before `to`; the large-arc
        // flag is set when that path spans more than π.
        const bool sweep = forward(from, via) < forward(from, to);
        const float span = sweep ? forward(from, to) : 2 * std::numbers::pi_v<float> - forward(from, to);
        return std::string(span > std::numbers::pi_v<float> ? "1 " : "0 ") + (sweep ? "1" : "0");
    };
    // The outer arc passes through the disc's point farthest from the cut. The inner arc passes
    // through the cut's point nearest the disc's centre.
    const std::string outer = flags(a, p1x, p1y, p2x, p2y, a.cx - a.r * dx / d, a.cy - a.r * dy / d);
    const std::string inner = flags(b, p2x, p2y, p1x, p1y, b.cx - b.r * dx / d, b.cy - b.r * dy / d);
    std::ostringstream path;
    auto at = [scale](float v) { return number(v * scale); };
    // Moves to p1, arcs along the disc to p2, arcs along the cut back to p1 and closes the path,
    // with no ellipse rotation.
    path << "M" << at(p1x) << " " << at(p1y) << " A" << at(a.r) << " " << at(a.r) << " 0 " << outer << " " << at(p2x)
         << " " << at(p2y) << " A" << at(b.r) << " " << at(b.r) << " 0 " << inner << " " << at(p1x) << " " << at(p1y) << " Z";
    return path.str();
}

std::string boxElement(const Box& b, float scale, const std::string& fill) {
    return "<rect x=\"" + number(b.x0 * scale) + "\" y=\"" + number(b.y0 * scale) + "\" width=\"" +
           number((b.x1 - b.x0) * scale) + "\" height=\"" + number((b.y1 - b.y0) * scale) + "\" fill=\"" + fill + "\"/>\n";
}

std::string hex(const Colour& c) {
    char text[8];
    // Writes each channel in [0, 1] as two lowercase hex digits.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return text;
}

}  // namespace

const Symbol& symbol() {
    // Holds five buildings as (x0, y0, x1, y1), all ending at 0.94, and the moon as a disc and a
    // cut circle given as (cx, cy, r).
    static const Symbol s{
        {{0.06f, 0.54f, 0.25f, 0.94f},
         {0.23f, 0.34f, 0.43f, 0.94f},
         {0.41f, 0.60f, 0.58f, 0.94f},
         {0.56f, 0.46f, 0.76f, 0.94f},
         {0.74f, 0.66f, 0.94f, 0.94f}},
        {{0.66f, 0.22f, 0.18f}, {0.75f, 0.15f, 0.15f}},
    };
    return s;
}

Raster statusImage(int size, StatusLook look) {
    const Symbol& s = symbol();
    // The outline is about 1.6 pixels wide at any size.
    const float outline = 1.6f / size;
    const bool disabled = look == StatusLook::disabled;
    // The disabled look uses greys at 45% alpha.
    const Colour edge = disabled ? plain(0.35f, 0.35f, 0.35f, 0.45f) : plain(0.10f, 0.10f, 0.12f);
    const Colour fill = disabled ? plain(0.70f, 0.70f, 0.70f, 0.45f) : plain(1.0f, 1.0f, 1.0f);
    // The first layer grows the shape by `outline` in the edge colour, and the fill drawn over it
    // leaves only a rim of edge showing.
    return rasterise(size, {
        {[&s, outline](float x, float y) { return symbolDistance(s, x, y) - outline; }, [edge](float, float) { return edge; }},
        {[&s](float x, float y) { return symbolDistance(s, x, y); }, [fill](float, float) { return fill; }},
    });
}

Raster applicationIcon(int size) {
    const Symbol& s = symbol();
    const std::vector<Box> lit = windows();
    std::vector<Layer> layers{
        {[](float x, float y) { return roundedSquareDistance(x, y, ICON_INSET, ICON_RADIUS); },
         [](float, float v) {
             return plain(SKY_TOP.r + (SKY_BOTTOM.r - SKY_TOP.r) * v, SKY_TOP.g + (SKY_BOTTOM.g - SKY_TOP.g) * v,
                          SKY_TOP.b + (SKY_BOTTOM.b - SKY_TOP.b) * v);
         }},
    };
    // Stars vanish below 32 pixels, where they would only be noise.
    if (size >= 32) {
        layers.push_back({[](float x, float y) {
                              float d = 1e9f;
                              for (const Star& st : stars()) d = std::min(d, circleDistance({toSymbol(st.x), toSymbol(st.y), st.r / ICON_SCALE}, toSymbol(x), toSymbol(y)));
                              return d;
                          },
                          [](float, float) { return plain(0.9f, 0.9f, 1.0f, 0.85f); }});
    }
    layers.push_back({[&s](float x, float y) { return crescentDistance(s.moon, toSymbol(x), toSymbol(y)); },
                      [](float, float) { return MOON; }});
    layers.push_back({[&s](float x, float y) { return skylineDistance(s, toSymbol(x), toSymbol(y)); },
                      [](float, float) { return TOWERS; }});
    // Windows are drawn only at 24 pixels and above.
    if (size >= 24) {
        layers.push_back({[lit](float x, float y) {
                              float d = 1e9f;
                              for (const Box& b : lit) d = std::min(d, boxDistance(b, toSymbol(x), toSymbol(y)));
                              return d;
                          },
                          [](float, float) { return WINDOW; }});
    }
    // Everything stays inside the rounded square.
    Raster out = rasterise(size, layers);
    // Layers after the sky have their own coverage, so the mask's alpha is used to trim everything
    // to the rounded square.
    const Raster mask = rasterise(size, {{[](float x, float y) { return roundedSquareDistance(x, y, ICON_INSET, ICON_RADIUS); },
                                          [](float, float) { return plain(1, 1, 1); }}});
    // Only alpha is reduced; the stored straight colour stays unchanged.
    for (std::size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i].a = std::min(out.pixels[i].a, mask.pixels[i].a);
    return out;
}

std::string applicationIconSvg() {
    const Symbol& s = symbol();
    constexpr float SIDE = 256;
    const float inset = ICON_INSET * SIDE, radius = ICON_RADIUS * SIDE;
    // The symbol's unit square placed as toSymbol() places it.
    const float offset = (1 - ICON_SCALE) / 2 * SIDE;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        << "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
        << "<stop offset=\"0\" stop-color=\"" << hex(SKY_TOP) << "\"/><stop offset=\"1\" stop-color=\"" << hex(SKY_BOTTOM)
        << "\"/></linearGradient></defs>\n"
        << "<rect x=\"" << number(inset) << "\" y=\"" << number(inset) << "\" width=\"" << number(SIDE - 2 * inset)
        << "\" height=\"" << number(SIDE - 2 * inset) << "\" rx=\"" << number(radius) << "\" fill=\"url(#sky)\"/>\n"
        << "<g transform=\"translate(" << number(offset) << " " << number(offset) << ")\">\n";
    // 0.78 × 256 = 199.68 SVG units per symbol unit.
    const float scale = ICON_SCALE * SIDE;
    for (const Star& st : stars()) {
        svg << "<circle cx=\"" << number(st.x * scale) << "\" cy=\"" << number(st.y * scale) << "\" r=\"" << number(st.r * scale)
            << "\" fill=\"#e6e6ff\" fill-opacity=\"0.85\"/>\n";
    }
    svg << "<path d=\"" << crescentPath(s.moon, scale) << "\" fill=\"" << hex(MOON) << "\"/>\n";
    for (const Box& b : s.buildings) svg << boxElement(b, scale, hex(TOWERS));
    for (const Box& b : windows()) svg << boxElement(b, scale, hex(WINDOW));
    svg << "</g>\n</svg>\n";
    return svg.str();
}

std::string symbolicSvg() {
    const Symbol& s = symbol();
    // The symbolic form fills the whole 16-unit box with flat grey, with no sky, inset or stars.
    constexpr float SIDE = 16;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">\n"
        << "<path d=\"" << crescentPath(s.moon, SIDE) << "\" fill=\"#bebebe\"/>\n";
    for (const Box& b : s.buildings) svg << boxElement(b, SIDE, "#bebebe");
    svg << "</svg>\n";
    return svg.str();
}

void writePng(const std::string& path, const Raster& image) {
    std::string error;
    // The pixels are passed as raw bytes, four per Rgba8. A false return carries its message in
    // `error`, which is thrown.
    if (!pngfile::writeRgba(path, reinterpret_cast<const std::uint8_t*>(image.pixels.data()), image.size, image.size, {}, &error)) throw std::runtime_error(error);
}

}  // namespace icongen
