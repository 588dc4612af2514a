/*
 * Builds the example scene's camera flights once, from a table that holds twelve floats per
 * flight, and hands them out through one shared instance. makePairs turns each row of the table
 * into an InteractiveCameraPositionPair with speed multiplier 1 and an empty name. The list keeps
 * the table's order.
 */
#include "example/Cameras.h"

#include "example/InteractiveCameraPositionPair.h"

#include <array>

namespace example {
namespace {

struct PairData {
    float values[12];  // start eye, start target, end eye, end target
    bool interactive;
};

// There are seven rows, and each one holds two camera positions, eye then target. Only the first
// row and the last row are marked not interactive.
constexpr std::array<PairData, 7> PAIRS = {{
    {{4.84f, -644.785f, -25.362f, 4.673f, -1.741f, 4.447f, 2.56f, -126.0f, -8.595f, 2.533f, -1.741f, 3.993f}, false},
    {{-137.0f, -115.0f, -12.0f, 3.485f, -0.679f, -16.321f, 138.0f, -110.0f, 20.0f, 3.485f, -0.679f, -16.321f}, true},
    {{208.0f, -208.0f, -21.0f, 0.0f, 0.0f, 0.0f, 265.0f, 77.0f, 22.0f, 0.0f, 0.0f, -35.0f}, true},
    {{347.0f, 73.0f, 15.0f, 161.0f, -220.0f, -19.0f, 69.0f, 365.0f, 15.0f, -100.0f, 162.0f, -18.0f}, true},
    {{147.0f, 212.0f, 0.0f, 20.0f, -10.0f, 7.0f, -146.0f, 182.0f, 30.0f, -20.0f, 4.0f, -35.0f}, true},
    {{-244.0f, 139.0f, 77.0f, -3.0f, -27.0f, -37.0f, -151.0f, -357.0f, 11.0f, 20.0f, -45.0f, 0.0f}, true},
    {{-265.0f, -158.0f, -20.0f, 0.0f, 0.0f, 32.0f, -95.0f, -70.0f, 0.0f, 9.0f, -13.0f, -10.0f}, false},
}};

std::vector<std::shared_ptr<engine::CameraPositionPair>> makePairs() {
    std::vector<std::shared_ptr<engine::CameraPositionPair>> pairs;
    for (const PairData& d : PAIRS) {
        const float* v = d.values;
        pairs.push_back(std::make_shared<InteractiveCameraPositionPair>(
            engine::CameraPosition({v[0], v[1], v[2]}, {v[3], v[4], v[5]}),
            engine::CameraPosition({v[6], v[7], v[8]}, {v[9], v[10], v[11]}), 1.0f, "", d.interactive));
    }
    return pairs;
}

}  // namespace

const Cameras& Cameras::instance() {
    // As a function-local static, this object is built on the first call and reused afterwards;
    // C++11 makes that initialisation thread-safe.
    static const Cameras cameras;
    return cameras;
}

// CAMERAS is const, so the whole list has to be built in the initialiser and cannot be filled in
// later.
Cameras::Cameras() : CAMERAS(makePairs()) {}

}  // namespace example
