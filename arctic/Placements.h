// Where the arctic scene's animals stand and the closed paths that the walking seals and the ships
// follow. The records are mutable plain objects shared by identity; nothing writes them after the
// tables are built.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/Spline3D.h"
#include "engine/math/Vec3.h"

namespace arctic {

class AnimatedObjectInfoBase {
public:
    float scale = 0.0f;
    float animTimerOffset = 0.0f;  // phase added to the animation timer
};

class AnimatedObjectInfo : public AnimatedObjectInfoBase {
public:
    engine::Vec3 position;
    engine::Vec3 rotation;  // degrees
};

class SplineAnimatedObjectInfo : public AnimatedObjectInfoBase {
public:
    std::shared_ptr<engine::Spline3D> spline;  // absent: the animal is left where it is
};

class ShipConfig {
public:
    ShipConfig(std::shared_ptr<engine::Spline3D> spline, float scale, float animTimerOffset)
        : spline(std::move(spline)), scale(scale), animTimerOffset(animTimerOffset) {}

    const std::shared_ptr<engine::Spline3D> spline;
    const float scale;
    const float animTimerOffset;  // carried, read by nobody: all ships share one route parameter
};

class Penguins {
public:
    static const Penguins& instance();

    const std::vector<std::shared_ptr<AnimatedObjectInfo>> IDLE;
    const std::vector<std::shared_ptr<AnimatedObjectInfo>> IDLE2;

private:
    Penguins();
};

class Seals {
public:
    static const Seals& instance();

    const std::vector<std::shared_ptr<AnimatedObjectInfo>> IDLE;
    const std::vector<std::shared_ptr<SplineAnimatedObjectInfo>> WALKING;

private:
    Seals();
};

class ShipsConfig {
public:
    static const ShipsConfig& instance();

    const std::vector<std::shared_ptr<ShipConfig>> SHIPS;

private:
    ShipsConfig();
};

}  // namespace arctic
