/*
 * Lays out the generated city deterministically: makeCity takes every random value from one Rng
 * with a fixed seed, places islands from a table of seeds, then walks a 72-unit grid of lots and
 * turns each surviving lot into stacked boxes, roof lamps and neon signs. A lot survives only when
 * all four of its corners are at least 12 units inside some island, its occupancy draw reaches
 * 0.12, and its sampled distance to cameraEyePaths reaches kClearance. Because the draws come in a
 * fixed order, changing any condition or draw shifts every later building. lampGlowShells is built
 * once and does not depend on the city.
 */
#include "tools/bundlegen/City.h"

#include <algorithm>
#include <cmath>

#include "tools/bundlegen/Output.h"

namespace bundlegen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kLotPitch = 72.0f;
// The lens is long (25 degrees): the nearest walls stay well away so that the view takes in blocks.
constexpr float kClearance = 300.0f;

// Distance in the xy plane only, ignoring the heights: the point is projected onto the segment and
// t is clamped to its ends. For a zero-length segment t stays 0, so the distance is to a. Example:
// for segment (0,0)-(10,0) and point (15,3), t = 1.5 clamps to 1, giving sqrt(25 + 9) ≈ 5.83.
float segmentDistance2D(float px, float py, const Segment& s) {
    const float dx = s.bx - s.ax, dy = s.by - s.ay;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = s.ax + t * dx - px, ey = s.ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

float boxDistanceToPaths(float x0, float y0, float x1, float y1) {
    // Distance from the box to the nearest path, approximated by its corners, edge midpoints and centre.
    float best = 1e9f;
    const float xs[3] = {x0, (x0 + x1) * 0.5f, x1};
    const float ys[3] = {y0, (y0 + y1) * 0.5f, y1};
    // Every point of the box lies within half a sub-cell diagonal of one of the nine samples, so
    // for a 60 x 60 lot the true distance is at least the value returned minus about 21.
    for (float x : xs)
        for (float y : ys) best = std::min(best, distanceToEyePaths(x, y));
    return best;
}

}  // namespace

float Island::shore(float a) const {
    // Three- and five-lobed sine wobbles on the base radius. With wobble1 at most 0.12 and wobble2
    // at most 0.07 from makeCity, the shore stays between 0.81 and 1.19 times the radius.
    return radius * (1.0f + wobble1 * std::sin(3.0f * a + phase1) + wobble2 * std::sin(5.0f * a + phase2));
}

float Island::inside(float x, float y) const {
    const float dx = x - cx, dy = y - cy;
    // Compares the point's distance from the centre with the shore radius in its own direction, so
    // 0 means the point is on the shore.
    return shore(std::atan2(dy, dx)) - std::sqrt(dx * dx + dy * dy);
}

// The same eye points as the camera table's start and end eyes, pair by pair; the two must change
// together, or lots will be cleared along the wrong lines.
const std::vector<Segment>& cameraEyePaths() {
    static const std::vector<Segment> paths = {
        {182.522f, 451.945f, 100.426994f, -343.592f, 309.3397f, 121.102f},
        {466.2929f, -304.8695f, 30.390701f, 563.2295f, 19.3432f, 24.534698f},
        {-17.8381f, -512.5913f, 60.937397f, 502.0434f, -225.924f, 73.5525f},
        {-620.36957f, -208.8635f, 52.049202f, -536.29553f, -347.5239f, 66.9248f},
        {-405.834f, 809.1909f, 140.3126f, -586.92596f, -130.8418f, 24.389801f},
    };
    return paths;
}

float distanceToEyePaths(float x, float y) {
    float best = 1e9f;
    for (const Segment& s : cameraEyePaths()) best = std::min(best, segmentDistance2D(x, y, s));
    return best;
}

City makeCity() {
    City city;
    // The fixed seed gives the same city on every run, as long as the order of draws below stays
    // unchanged.
    Rng rng(0x5EED0001);
    struct Seed {
        float x, y, r;
    };
    const Seed seeds[] = {{-250, 150, 470},   {430, 330, 330},    {150, -430, 320},   {-660, -380, 250},
                          {-640, 760, 230},   {700, -330, 230},   {920, 720, 260},    {-1160, 180, 300},
                          {1170, 80, 300},    {220, 1060, 280},   {-120, -1010, 300}, {-1020, -760, 240},
                          {1000, -850, 240},  {-1300, 900, 220},  {1500, 1300, 260},  {-1600, -300, 280},
                          {1650, -500, 280},  {500, -1500, 300},  {-700, 1500, 280},  {-1500, 1450, 200},
                          {1400, -1400, 220}, {-1450, -1350, 240}, {900, 1650, 220},  {-300, -1700, 200}};
    for (const Seed& s : seeds) {
        // The initialiser follows Island's field order: centre and radius from the seed, then two
        // phases in [0, 2π), then the two wobble depths.
        city.islands.push_back({s.x, s.y, s.r, rng.range(0, 2 * kPi), rng.range(0, 2 * kPi), rng.range(0.05f, 0.12f),
                                rng.range(0.03f, 0.07f)});
    }

    // Takes the best signed depth over all islands, so overlapping islands act as one. With no
    // islands it returns -1e9, which rejects every lot.
    auto depthInIslands = [&](float x, float y) {
        float best = -1e9f;
        for (const Island& i : city.islands) best = std::max(best, i.inside(x, y));
        return best;
    };

    // Integer-valued floats add exactly, so gx and gy each take 53 values, from -1900 to 1844, for
    // 2809 lots in all.
    for (float gy = -1900; gy <= 1900; gy += kLotPitch) {
        for (float gx = -1900; gx <= 1900; gx += kLotPitch) {
            // All nine draws happen before the two rejection tests, so rejecting a lot advances
            // the Rng by the same amount as keeping it would. The draws further down depend on the
            // building's size and chances.
            const float w = rng.range(34, 60);
            const float d = rng.range(34, 60);
            const float jx = rng.range(-5, 5), jy = rng.range(-5, 5);
            const float heightDraw = rng.uniform();
            const float towerDraw = rng.uniform();
            const float occupied = rng.uniform();
            const float u = static_cast<float>(rng.below(kFacadeColumns)), v = static_cast<float>(rng.below(kFacadeRows));
            const float x0 = gx + jx - w * 0.5f, x1 = gx + jx + w * 0.5f;
            const float y0 = gy + jy - d * 0.5f, y1 = gy + jy + d * 0.5f;
            // Only the corners are tested, each against its best island.
            const float margin = std::min({depthInIslands(x0, y0), depthInIslands(x1, y0), depthInIslands(x0, y1),
                                           depthInIslands(x1, y1)});
            if (margin < 12.0f || occupied < 0.12f) continue;
            if (boxDistanceToPaths(x0, y0, x1, y1) < kClearance) continue;

            // Taller towards the middle of the city, a few towers everywhere.
            const float centre = std::sqrt((gx + 50) * (gx + 50) + (gy - 20) * (gy - 20));
            // The centre is at (-50, 20): downtown is 1 there and falls linearly to 0 at 1800
            // units away. At downtown 0.5, for example, height is 36 + 170·h², the tower chance is
            // 0.1 and a tower is 300–560 × 0.8.
            const float downtown = std::clamp(1.0f - centre / 1800.0f, 0.0f, 1.0f);
            float height = 36.0f + (60.0f + 220.0f * downtown) * heightDraw * heightDraw;
            if (towerDraw < 0.05f + 0.1f * downtown) height = rng.range(300, 560) * (0.6f + 0.4f * downtown);
            // Snapped to whole storeys of kFloor, with at least 3: 100 becomes 17 storeys, or 102,
            // and 10 becomes 18.
            height = std::max(3.0f, std::round(height / kFloor)) * kFloor;

            Building b;
            b.uOffset = u;
            b.vOffset = v;
            b.parts.push_back({x0, y0, x1, y1, -4.0f, height});
            // Above 240 a narrower setback sits on top, inset on each side by half of 15–30 % of
            // the base's width and depth, with whole storeys of extra height. top() then reads the
            // setback's z1.
            if (height > 240.0f) {
                const float shrink = rng.range(0.15f, 0.3f);
                const float sx = (x1 - x0) * shrink * 0.5f, sy = (y1 - y0) * shrink * 0.5f;
                const float extra = std::round(height * rng.range(0.12f, 0.3f) / kFloor) * kFloor;
                b.parts.push_back({x0 + sx, y0 + sy, x1 - sx, y1 - sy, height, height + extra});
            }
            // A reference into parts; nothing is pushed onto parts after this, which keeps it
            // valid.
            const Box& top = b.parts.back();
            if (b.top() > 200.0f) {
                const float cx = (top.x0 + top.x1) * 0.5f, cy = (top.y0 + top.y1) * 0.5f;
                // One lamp sits 6 above the roof centre for roofs over 200. Over 380 there are two
                // more, 2 above the roof and 2.5 in from opposite corners. roof keeps the roof
                // height for the post.
                city.lamps.push_back({cx, cy, b.top() + 6.0f, b.top()});
                if (b.top() > 380.0f) {
                    city.lamps.push_back({top.x0 + 2.5f, top.y0 + 2.5f, b.top() + 2.0f, b.top()});
                    city.lamps.push_back({top.x1 - 2.5f, top.y1 - 2.5f, b.top() + 2.0f, b.top()});
                }
            }
            // Neon on many walls of the lower part, on one or two sides.
            const int signCount = rng.chance(0.45f) ? (rng.chance(0.35f) ? 2 : 1) : 0;
            Facing firstFacing = Facing::PosX;
            for (int k = 0; k < signCount; ++k) {
                const Box& base = b.parts.front();
                Facing facing = static_cast<Facing>(rng.below(4));
                // A second sign on the first one's wall would overlap it and add up to white: it goes
                // to the opposite wall, which is as wide.
                if (k == 1 && facing == firstFacing) facing = static_cast<Facing>(static_cast<int>(facing) ^ 1);
                if (k == 0) firstFacing = facing;
                const bool vertical = rng.chance(0.35f);
                const float wallWidth = (facing == Facing::PosX || facing == Facing::NegX) ? base.y1 - base.y0
                                                                                           : base.x1 - base.x0;
                // A horizontal sign is half as tall as it is wide and at most 90 % of the wall. An
                // upright sign draws its height first and takes a quarter of it as its width, so
                // 60 tall gives 15 wide, still capped at 90 % of the wall.
                float sw = vertical ? rng.range(9, 14) : std::min(wallWidth * 0.9f, rng.range(34, 60));
                const float sh = vertical ? rng.range(38, 80) : sw * 0.5f;
                // Upright signs four times as tall as wide, as their atlas cells are laid out.
                if (vertical) sw = std::min(sh / 4.0f, wallWidth * 0.9f);
                // The bottom edge lands 10–90 above z 0, unless that would put the top less than 3
                // below the base part's top.
                const float z = std::min(base.z1 - sh * 0.5f - 3.0f, rng.range(10, 90) + sh * 0.5f);
                // The sign's draws are already spent when it is dropped, and a dropped first sign
                // has still set firstFacing.
                if (z - sh * 0.5f < 5.0f) continue;
                float x = (base.x0 + base.x1) * 0.5f, y = (base.y0 + base.y1) * 0.5f;
                // Since sw ≤ 0.9 of the wall width W, the far edge at 0.3(W − sw) + sw/2 stays
                // within W/2 of the wall's centre.
                const float along = rng.range(-0.3f, 0.3f) * (wallWidth - sw);
                const float off = 2.5f;  // clear of the wall at half-float precision
                switch (facing) {
                    case Facing::PosX: x = base.x1 + off; y += along; break;
                    case Facing::NegX: x = base.x0 - off; y += along; break;
                    case Facing::PosY: y = base.y1 + off; x += along; break;
                    case Facing::NegY: y = base.y0 - off; x += along; break;
                }
                // Cells 0–23 hold horizontal signs and cells 24–31 upright ones.
                const int cell = vertical ? 24 + rng.below(8) : rng.below(24);
                city.signs.push_back({x, y, z, facing, sw, sh, cell});
            }
            city.buildings.push_back(std::move(b));
        }
    }
    return city;
}

const std::vector<LampGlowShell>& lampGlowShells() {
    // Ten shells from the lamp's rim out to 3.9 world units; between shells the glow steps down
    // along (1 - t)^2.5, so the steps are small where the glow is faint. Their patches are the
    // top-left blocks of the atlas's first ten cells, in the dark border round their signs.
    static const std::vector<LampGlowShell> shells = [] {
        constexpr int kShells = 10;
        constexpr float kInner = kLampRadius * 1.04f, kOuter = 3.9f;
        constexpr float kRed = 0.9f, kGreen = 0.3f, kBlue = 0.24f;
        // level(10) is 0, so the ten steps telescope to 1 and the shells' colours sum to (0.9,
        // 0.3, 0.24). Shell 0 adds 1 − 0.9^2.5 ≈ 0.232 of that total, and shell 9 only 0.1^2.5 ≈
        // 0.003.
        const auto level = [](int i) { return i >= kShells ? 0.0f : std::pow(1.0f - static_cast<float>(i) / kShells, 2.5f); };
        std::vector<LampGlowShell> out;
        for (int i = 0; i < kShells; ++i) {
            const float step = level(i) - level(i + 1);
            // The radii are evenly spaced from kInner, 0.936, to 3.9, about 0.33 apart.
            const float radius = kInner + (kOuter - kInner) * static_cast<float>(i) / (kShells - 1);
            // The patch sits at column (i mod 4)·128 and row (i/4)·64: shell 5 reads (128, 64),
            // and shells 8 and 9 are in the third row.
            out.push_back({radius, kRed * step, kGreen * step, kBlue * step, (i % 4) * 128, (i / 4) * 64});
        }
        return out;
    }();
    return shells;
}

}  // namespace bundlegen
