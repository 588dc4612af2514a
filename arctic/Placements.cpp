// The animal placements and the routes of the walking seals and the ships.
#include "arctic/Placements.h"

#include <array>
#include <vector>

namespace arctic {
namespace {

// One row of a placement table, in the order the aggregate initialisers give it: world position,
// rotation about Z in degrees, scale, and the phase added to the animation timer.
struct Placement {
    float x, y, z, rotationZ, scale, animTimerOffset;
};

// Nine penguins: the first three stand at z 37.26, the other six at z 69.556. placed() keeps the
// table order.
constexpr std::array<Placement, 9> PENGUINS_IDLE = {{
    {-10793.156f, 7192.894f, 37.26f, -160.0f, 0.88f, 0.5f},
    {-10851.307f, 7243.238f, 37.26f, 70.0f, 0.75f, 0.25f},
    {-10762.938f, 7258.693f, 37.26f, 0.0f, 0.65f, 0.77f},
    {-10280.157f, 8529.577f, 69.556f, -20.0f, 0.65f, 0.2f},
    {-10359.45f, 8782.093f, 69.556f, 70.0f, 0.77f, 0.35f},
    {-10081.696f, 8657.917f, 69.556f, -160.0f, 0.85f, 0.75f},
    {-10150.821f, 9009.801f, 69.556f, 130.0f, 0.7f, 0.66f},
    {-10006.514f, 8820.707f, 69.556f, -90.0f, 0.8f, 0.8f},
    {-9890.24f, 8932.688f, 69.556f, 140.0f, 0.85f, 0.5f},
}};

constexpr std::array<Placement, 6> PENGUINS_IDLE2 = {{
    {-12338.941f, 6764.751f, 33.536f, 180.0f, 0.9f, 0.2f},
    {-12192.411f, 6887.637f, 33.536f, -135.0f, 0.8f, 0.33f},
    {-12480.681f, 6825.791f, 33.536f, 160.0f, 0.75f, 0.5f},
    {-10744.105f, 7007.923f, 33.536f, -160.0f, 0.75f, 0.5f},
    {-11312.577f, 8120.395f, 33.536f, 50.0f, 0.75f, 0.75f},
    {-10070.444f, 7941.108f, 65.833f, 155.0f, 0.75f, 0.8f},
}};

// The seal scales (20 to 24) are far larger than the penguin scales (below 1). Each value is
// copied unchanged into AnimatedObjectInfo::scale, so it is only meaningful for the mesh it is
// drawn with.
constexpr std::array<Placement, 8> SEALS_IDLE = {{
    {-10197.612f, -11412.881f, 163.703f, 305.0f, 21.6f, 0.1f},
    {-11490.098f, -10868.786f, 163.703f, 180.0f, 21.0f, 0.2f},
    {-12481.07f, -9990.127f, 163.703f, 40.0f, 24.0f, 0.0f},
    {-8848.467f, -10551.67f, 163.703f, 270.0f, 23.0f, 0.66f},
    {-11421.474f, -8197.367f, 163.703f, 155.0f, 22.0f, 0.3f},
    {-9098.065f, -9784.568f, 163.703f, 180.0f, 21.0f, 0.7f},
    {-8929.758f, -9630.826f, 163.703f, 260.0f, 20.0f, 0.2f},
    {-9159.626f, -9498.492f, 163.703f, 25.0f, 22.0f, 0.4f},
}};

// A route point in the ground plane. Its height is supplied separately to closedPath().
struct PointXY {
    float x, y;
};

// The one height shared by all three seal walks. walking() passes it to closedPath(), so every
// walking seal stays on this plane.
constexpr float SEAL_WALK_Z = 204.81567f;

// Each seal route has eight control points. The ship routes below have 28, 27 and 33.
constexpr std::array<PointXY, 8> SEAL_WALK_0 = {{
    {-8594.068f, -11242.372f}, {-9185.311f, -10794.061f}, {-10173.773f, -10646.896f}, {-11037.062f, -10959.656f},
    {-11556.869f, -11507.325f}, {-11171.409f, -12299.805f}, {-10388.73f, -12791.135f}, {-9319.659f, -12134.209f},
}};
constexpr std::array<PointXY, 8> SEAL_WALK_1 = {{
    {-11045.88f, -9073.043f}, {-11852.017f, -8490.494f}, {-12877.173f, -8394.025f}, {-13320.656f, -9009.202f},
    {-13395.704f, -9902.976f}, {-12947.112f, -10920.896f}, {-12279.502f, -11452.736f}, {-11478.473f, -10402.1875f},
}};
constexpr std::array<PointXY, 8> SEAL_WALK_2 = {{
    {-10500.13f, -9078.617f}, {-10924.819f, -9745.982f}, {-10816.752f, -10364.93f}, {-9659.024f, -10400.515f},
    {-8474.858f, -10125.868f}, {-8261.033f, -9503.889f}, {-8579.966f, -8930.329f}, {-9526.828f, -8849.357f},
}};

constexpr std::array<PointXY, 28> SHIP_0 = {{
    {24566.402f, -2645.747f}, {26321.664f, -2308.0898f}, {26708.223f, -1332.4292f}, {25413.633f, -524.489f},
    {21720.988f, -188.11133f}, {16347.211f, -19.454346f}, {11130.576f, 87.28076f}, {-1738.169f, 141.75342f},
    {-5963.7197f, 128.70801f}, {-10164.76f, 141.28345f}, {-14386.35f, 426.81836f}, {-19112.71f, 1443.5712f},
    {-23859.621f, 2733.2825f}, {-27219.469f, 3168.5166f}, {-28770.12f, 1871.8082f}, {-28933.707f, -279.37744f},
    {-27569.021f, -1780.084f}, {-24096.89f, -1864.2812f}, {-19096.49f, -1298.0005f}, {-14164.109f, -874.3716f},
    {-9853.76f, -1001.8301f}, {-5611.4316f, -1271.9424f}, {-1371.3896f, -1252.5298f}, {2872.9434f, -486.42065f},
    {7115.0f, 569.2119f}, {11400.77f, 975.02954f}, {16216.398f, -11.353516f}, {21075.758f, -1647.5527f},
}};
constexpr std::array<PointXY, 27> SHIP_1 = {{
    {5714.381f, 17442.656f}, {7315.092f, 17650.91f}, {8650.723f, 18617.863f}, {8823.934f, 20306.828f},
    {7143.508f, 23014.055f}, {4300.676f, 26443.29f}, {1471.7891f, 29669.088f}, {-841.1387f, 32581.824f},
    {-3140.1152f, 35291.12f}, {-5754.8447f, 37200.406f}, {-8983.239f, 37881.41f}, {-12527.381f, 37762.406f},
    {-15823.22f, 37531.613f}, {-18887.145f, 37789.664f}, {-21702.766f, 37935.926f}, {-23656.86f, 36856.746f},
    {-24672.43f, 33521.965f}, {-24826.475f, 28961.738f}, {-23736.756f, 25152.9f}, {-20925.266f, 22777.574f},
    {-16870.012f, 21153.637f}, {-12622.777f, 20211.543f}, {-8198.072f, 20346.49f}, {-3581.3828f, 21163.281f},
    {219.0332f, 21406.805f}, {2683.3594f, 20214.7f}, {4331.414f, 18449.328f},
}};
constexpr std::array<PointXY, 33> SHIP_2 = {{
    {-16359.059f, -28069.041f}, {-14598.055f, -26702.793f}, {-13475.6875f, -23600.752f}, {-14188.617f, -20893.908f},
    {-18206.64f, -19807.139f}, {-24059.95f, -19115.58f}, {-28535.793f, -17275.615f}, {-30099.377f, -13230.768f},
    {-30285.492f, -8037.521f}, {-30485.732f, -3321.688f}, {-30806.443f, 514.5571f}, {-31141.277f, 3873.3882f},
    {-32562.83f, 6335.502f}, {-35985.47f, 7855.173f}, {-40494.816f, 8478.128f}, {-44420.37f, 7922.2485f},
    {-47366.645f, 5656.249f}, {-49729.125f, 2211.4158f}, {-51023.758f, -1100.5083f}, {-50949.223f, -4002.4985f},
    {-49806.844f, -6771.5806f}, {-48016.53f, -8927.088f}, {-45479.215f, -9960.885f}, {-42293.973f, -10381.111f},
    {-39177.92f, -11231.494f}, {-36336.47f, -13150.049f}, {-33564.207f, -15498.768f}, {-30962.07f, -17407.34f},
    {-28666.096f, -18208.11f}, {-26540.24f, -18568.738f}, {-24277.328f, -19621.877f}, {-21516.398f, -22554.523f},
    {-18618.402f, -26179.688f},
}};

// Makes one new shared record per row, in table order, so a table of N rows gives N records. X and
// Y rotation stay zero, so the only turn is about Z.
template <std::size_t N>
std::vector<std::shared_ptr<AnimatedObjectInfo>> placed(const std::array<Placement, N>& table) {
    std::vector<std::shared_ptr<AnimatedObjectInfo>> infos;
    for (const Placement& p : table) {
        auto info = std::make_shared<AnimatedObjectInfo>();
        info->position = engine::Vec3(p.x, p.y, p.z);
        info->rotation = engine::Vec3(0.0f, 0.0f, p.rotationZ);
        info->scale = p.scale;
        info->animTimerOffset = p.animTimerOffset;
        infos.push_back(std::move(info));
    }
    return infos;
}

// A closed path: two slots before and after the control points, which the spline fills by
// wrapping around. The coordinates are the floats of the table widened to doubles.
template <std::size_t N>
std::shared_ptr<engine::Spline3D> closedPath(const std::array<PointXY, N>& points, float z) {
    // Each axis gets N + 4 zeroed slots, and the points go at i + 2. For SEAL_WALK_0, N = 8 gives
    // 12 doubles: point 0 lands at index 2 and point 7 at index 9, and indices 0, 1, 10 and 11
    // stay zero here. Every point gets the same z.
    auto xs = std::make_shared<std::vector<double>>(N + 4, 0.0);
    auto ys = std::make_shared<std::vector<double>>(N + 4, 0.0);
    auto zs = std::make_shared<std::vector<double>>(N + 4, 0.0);
    for (std::size_t i = 0; i < N; ++i) {
        (*xs)[i + 2] = static_cast<double>(points[i].x);
        (*ys)[i + 2] = static_cast<double>(points[i].y);
        (*zs)[i + 2] = static_cast<double>(z);
    }
    return std::make_shared<engine::Spline3D>(true, xs, ys, zs);
}

// Only the scale and timer phase differ between walking seals; the height is always SEAL_WALK_Z.
template <std::size_t N>
std::shared_ptr<SplineAnimatedObjectInfo> walking(const std::array<PointXY, N>& path, float scale,
                                                  float animTimerOffset) {
    auto info = std::make_shared<SplineAnimatedObjectInfo>();
    info->spline = closedPath(path, SEAL_WALK_Z);
    info->scale = scale;
    info->animTimerOffset = animTimerOffset;
    return info;
}

}  // namespace

// Built on the first call and then shared. Every caller gets the same records, which is why
// nothing may write to them.
const Penguins& Penguins::instance() {
    static const Penguins tables;
    return tables;
}

// IDLE holds nine records and IDLE2 six, one per table row.
Penguins::Penguins() : IDLE(placed(PENGUINS_IDLE)), IDLE2(placed(PENGUINS_IDLE2)) {}

const Seals& Seals::instance() {
    static const Seals tables;
    return tables;
}

// Three walking seals, one per route, with scales 25, 22 and 23 and timer phases 0.4, 0.6 and
// 0.88.
Seals::Seals()
    : IDLE(placed(SEALS_IDLE)),
      WALKING{walking(SEAL_WALK_0, 25.0f, 0.4f), walking(SEAL_WALK_1, 22.0f, 0.6f),
              walking(SEAL_WALK_2, 23.0f, 0.88f)} {}

const ShipsConfig& ShipsConfig::instance() {
    static const ShipsConfig tables;
    return tables;
}

// The three ships sail at z 0 with scales 1.1, 1.7 and 1.4. Their phases 0.4, 0.6 and 0.88 are the
// same values the walking seals use.
ShipsConfig::ShipsConfig()
    : SHIPS{std::make_shared<ShipConfig>(closedPath(SHIP_0, 0.0f), 1.1f, 0.4f),
            std::make_shared<ShipConfig>(closedPath(SHIP_1, 0.0f), 1.7f, 0.6f),
            std::make_shared<ShipConfig>(closedPath(SHIP_2, 0.0f), 1.4f, 0.88f)} {}

}  // namespace arctic
