// Spline3D: a closed 3D path of three Splines (x, y, z) with a heading derived from a point
// slightly further along. The point and the heading are each one vector owned by the path and
// overwritten on every call, so evaluation allocates nothing; a caller that keeps a value copies it.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/Spline.h"
#include "engine/math/Vec3.h"

namespace engine {

class Spline3D {
public:
    Spline3D(bool bPrepareEnds, std::shared_ptr<std::vector<double>> x, std::shared_ptr<std::vector<double>> y,
             std::shared_ptr<std::vector<double>> z);
    Spline3D(std::shared_ptr<std::vector<double>> x, std::shared_ptr<std::vector<double>> y,
             std::shared_ptr<std::vector<double>> z);

    Spline3D(const Spline3D&) = delete;
    Spline3D& operator=(const Spline3D&) = delete;

    // The point at m (0..1), written into the path's point vector.
    Vec3& getCurrentPoint(double m);

    // Heading angles in degrees at a; the look-ahead past the end wraps to the start of the loop.
    Vec3& getRotation(double a);

    // Heading angles in degrees at a; the look-ahead past the end folds back to the start point,
    // and the z angle takes its arguments as (dy, dx).
    Vec3& getRotationLegacy(double a);

    const Spline& splineX() const { return x_; }
    const Spline& splineY() const { return y_; }
    const Spline& splineZ() const { return z_; }

private:
    // The heading from the look-ahead parameter b back to the point at a.
    Vec3& headingTowards(double a, double b, bool legacy);

    Spline x_;
    Spline y_;
    Spline z_;
    Vec3 point_;
    Vec3 heading_;
};

}  // namespace engine
