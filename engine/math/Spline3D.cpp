/*
 * Evaluates three Splines at one parameter into the path's own point vector, and derives heading
 * angles from the vector between the point at a and the point 0.0001 further on. headingTowards
 * goes through getCurrentPoint, so each heading call also overwrites the point vector.
 */
#include "engine/math/Spline3D.h"

#include <cmath>
#include <utility>

namespace engine {
namespace {

constexpr double LOOK_AHEAD = 0.0001;
constexpr double PI = 3.141592653589793;

float degrees(double y, double x) { return static_cast<float>(std::atan2(y, x) * 180.0 / PI); }

}  // namespace

Spline3D::Spline3D(bool bPrepareEnds, std::shared_ptr<std::vector<double>> x, std::shared_ptr<std::vector<double>> y,
                   std::shared_ptr<std::vector<double>> z)
    : x_(std::move(x), bPrepareEnds), y_(std::move(y), bPrepareEnds), z_(std::move(z), bPrepareEnds) {}

Spline3D::Spline3D(std::shared_ptr<std::vector<double>> x, std::shared_ptr<std::vector<double>> y,
                   std::shared_ptr<std::vector<double>> z)
    : Spline3D(true, std::move(x), std::move(y), std::move(z)) {}

Vec3& Spline3D::getCurrentPoint(double m) {
    point_._x = static_cast<float>(x_.getCurrentPoint(m));
    point_._y = static_cast<float>(y_.getCurrentPoint(m));
    point_._z = static_cast<float>(z_.getCurrentPoint(m));
    return point_;
}

Vec3& Spline3D::getRotation(double a) {
    double b = a + LOOK_AHEAD;
    // Wraps past the end: a = 0.99995 gives b = 0.00005, near the start of the loop.
    if (b > 1.0) b = b - 1.0;
    return headingTowards(a, b, false);
}

Vec3& Spline3D::getRotationLegacy(double a) {
    double b = a + LOOK_AHEAD;
    // Here a = 0.99995 gives b = -0.00005, which Spline clamps to 0.
    if (b > 1.0) b = 1.0 - b;
    return headingTowards(a, b, true);
}

Vec3& Spline3D::headingTowards(double a, double b, bool legacy) {
    const Vec3& p = getCurrentPoint(a);
    // The difference runs from the point at b back to the point at a, so each angle faces against
    // the direction of travel.
    const double dx = static_cast<double>(p._x) - x_.getCurrentPoint(b);
    const double dy = static_cast<double>(p._y) - y_.getCurrentPoint(b);
    const double dz = static_cast<double>(p._z) - z_.getCurrentPoint(b);
    heading_._x = degrees(dz, dy);
    heading_._y = degrees(dz, dx);
    heading_._z = legacy ? degrees(dy, dx) : degrees(dx, dy);
    return heading_;
}

}  // namespace engine
