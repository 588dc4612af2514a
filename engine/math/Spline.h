// Spline: a closed natural cubic spline through values at unit spacing, in double precision,
// evaluated by one parameter that runs once around the loop from 0 to 1. The value array is the
// caller's own and is used in place: preparing the ends overwrites its first two and last two
// elements with copies of the points at the other end, which closes the loop.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class Spline {
public:
    // Prepares the ends when bPrepareEnds (raising IndexOutOfRangeError for fewer than 4 values),
    // then computes the second derivatives. y must not be null (NullReferenceError).
    Spline(std::shared_ptr<std::vector<double>> y, bool bPrepareEnds);
    explicit Spline(std::shared_ptr<std::vector<double>> y);

    // max(min(i, high), low) with NaN propagating and -0.0 below 0.0; low wins when low > high.
    static double clamp(double i, double low, double high);

    // The value at parameter m, clamped to 0..1.
    double getCurrentPoint(double m) const;

    // The value of segment n (between elements n and n + 1) at local position t.
    double fn(std::int32_t n, double t) const;

    // Cubic Bezier easing: finds the curve parameter at which the x control values xA[0..3] reach
    // trueX and returns the curve through this spline's first four values there. The search is
    // bounded, so it ends for every input (NaN in gives NaN out).
    double xySplineFn(std::span<const double> xA, double trueX) const;

    const std::shared_ptr<std::vector<double>>& y() const { return y_; }
    const std::vector<double>& y2() const { return y2_; }

private:
    void prepareEnds();
    void computeSecondDerivatives();

    std::shared_ptr<std::vector<double>> y_;
    std::vector<double> y2_;
};

}  // namespace engine
