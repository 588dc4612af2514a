/*
 * Gives SceneColors equality, a hash and a text form, and fills the four-row colour table through
 * a singleton. The rows are in Day, Night, Sunrise, Sunset order and must match the ordinals of
 * TimeOfDay, because the table is indexed by them.
 */
#include "arctic/Colors.h"

#include "engine/common/Values.h"

namespace arctic {
namespace {

// Channels of the table are n/255 in single precision.
constexpr float c255(int n) { return static_cast<float>(n) / 255.0f; }

// Maps each flag to one of two distinct fixed values, so true and false feed different numbers
// into the hash.
constexpr std::uint32_t boolHash(bool b) { return b ? 1231u : 1237u; }

std::string text(bool b) { return b ? "true" : "false"; }

}  // namespace

// Compares all nine fields, the same set that hashCode folds in, so equal records always hash
// equally.
bool SceneColors::operator==(const SceneColors& o) const {
    return isDay == o.isDay && isLowSun == o.isLowSun && drawBirds == o.drawBirds && birds == o.birds &&
           clouds == o.clouds && stars == o.stars && waterColorNear == o.waterColorNear &&
           waterColorFar == o.waterColorFar && distantZFogColor == o.distantZFogColor;
}

// Starts from isDay, folds in the other two flags, then each colour's own hash in declaration
// order. Reordering these steps changes every resulting hash.
std::int32_t SceneColors::hashCode() const {
    std::uint32_t h = boolHash(isDay);
    h = engine::hashStep(h, boolHash(isLowSun));
    h = engine::hashStep(h, boolHash(drawBirds));
    for (const engine::Vec4* v : {&birds, &clouds, &stars, &waterColorNear, &waterColorFar, &distantZFogColor})
        h = engine::hashStep(h, static_cast<std::uint32_t>(v->hashCode()));
    return engine::toSignedHash(h);
}

// Lists the fields in declaration order, with the flags written as true or false.
std::string SceneColors::toString() const {
    return "SceneColors(isDay=" + text(isDay) + ", isLowSun=" + text(isLowSun) + ", drawBirds=" + text(drawBirds) +
           ", birds=" + birds.toString() + ", clouds=" + clouds.toString() + ", stars=" + stars.toString() +
           ", waterColorNear=" + waterColorNear.toString() + ", waterColorFar=" + waterColorFar.toString() +
           ", distantZFogColor=" + distantZFogColor.toString() + ")";
}

const Colors& Colors::instance() {
    static const Colors colors;
    return colors;
}

Colors::Colors()
    : COLORS{{
          // Day
          {true, false, true, {c255(80), c255(80), c255(80), 1.0f}, {c255(221), c255(248), c255(255), 0.3f},
           {c255(221), c255(248), c255(255), 0.3f}, {c255(55), c255(161), c255(211), 0.0f},
           {c255(131), c255(213), c255(227), 0.0f}, {1.0f, 1.0f, 1.0f, 0.75f}},
          // Night
          {false, false, false, {1.0f, 0.0f, 0.0f, 1.0f}, {c255(15), c255(67), c255(98), 0.3f},
           {1.0f, 1.0f, 1.0f, 1.0f}, {c255(9), c255(44), c255(82), 0.0f}, {c255(11), c255(31), c255(56), 0.0f},
           {c255(67), c255(123), c255(156), 0.75f}},
          // Sunrise
          {true, true, true, {c255(126), c255(109), c255(68), 1.0f}, {c255(237), c255(191), c255(99), 0.3f},
           {c255(221), c255(248), c255(255), 0.3f}, {c255(151), c255(161), c255(130), 0.0f},
           {c255(217), c255(187), c255(137), 0.0f}, {c255(229), c255(223), c255(182), 0.75f}},
          // Sunset
          {true, true, false, {c255(94), c255(45), c255(53), 1.0f}, {c255(116), c255(71), c255(128), 0.3f},
           {1.0f, 1.0f, 1.0f, 1.0f}, {c255(20), c255(53), c255(116), 0.0f}, {c255(66), c255(62), c255(130), 0.0f},
           {c255(225), c255(172), c255(214), 0.75f}},
      }} {}

}  // namespace arctic
