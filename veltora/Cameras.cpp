/*
 * Turns a constant table of five eye and target couples into the scene's camera flights and hands
 * them out through one lazily made instance. Each table row becomes one CameraPositionPair whose
 * start pose is the row's first couple and whose end pose is its second, and the list keeps the
 * table's order.
 */
#include "veltora/Cameras.h"

#include <array>

namespace veltora {

using engine::CameraPosition;
using engine::CameraPositionPair;
using engine::Vec3;

namespace {

// One flight, as four x y z points: the eye and target it starts from, then the eye and target it
// ends at.
struct PairData {
    std::array<float, 3> startEye, startTarget, endEye, endTarget;
};

// The shortest decimals of the stored floats.
constexpr std::array<PairData, 5> PAIRS{{
    {{182.522f, 451.945f, 100.426994f}, {95.628395f, -240.9175f, 179.154f},
     {-343.592f, 309.3397f, 121.102f}, {-48.3742f, -284.307f, 183.019f}},
    {{466.2929f, -304.8695f, 30.390701f}, {-343.613f, 27.9626f, 220.6635f},
     {563.2295f, 19.3432f, 24.534698f}, {-218.45789f, 183.19339f, 193.65689f}},
    {{-17.8381f, -512.5913f, 60.937397f}, {-276.7568f, 195.7981f, 179.154f},
     {502.0434f, -225.924f, 73.5525f}, {-59.8787f, 269.7749f, 205.40071f}},
    {{-620.36957f, -208.8635f, 52.049202f}, {216.4319f, -70.2999f, 243.01979f},
     {-536.29553f, -347.5239f, 66.9248f}, {245.4221f, 141.5389f, 220.25499f}},
    {{-405.834f, 809.1909f, 140.3126f}, {195.42691f, -167.5669f, 264.4845f},
     {-586.92596f, -130.8418f, 24.389801f}, {195.42691f, -167.5669f, 220.6635f}},
}};

Vec3 vec(const std::array<float, 3>& v) { return Vec3(v[0], v[1], v[2]); }

// Every pair is given the same last argument, 1.0f.
std::vector<std::shared_ptr<CameraPositionPair>> makePairs() {
    std::vector<std::shared_ptr<CameraPositionPair>> pairs;
    for (const PairData& p : PAIRS)
        pairs.push_back(std::make_shared<CameraPositionPair>(CameraPosition(vec(p.startEye), vec(p.startTarget)),
                                                             CameraPosition(vec(p.endEye), vec(p.endTarget)), 1.0f));
    return pairs;
}

}  // namespace

// CAMERAS is a const member, so it can only be filled here in the initializer list.
Cameras::Cameras() : CAMERAS(makePairs()) {}

// A function-local static is built once, on the first call, even when threads call concurrently,
// and lives until the process exits; every caller shares the same pair objects.
const Cameras& Cameras::get() {
    static const Cameras instance;
    return instance;
}

}  // namespace veltora
