/*
 * Evaluates a looped cubic spline over the caller's shared value array. The constructor can copy
 * end points to close the loop, then solves for second derivatives into y2_, which getCurrentPoint
 * and fn read on each evaluation. xySplineFn uses only the first four values, as Bezier control
 * values, after a bounded search over the x control values.
 */
#include "engine/math/Spline.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/common/Arithmetic.h"
#include "engine/common/Errors.h"

namespace engine {
namespace {

// Bounds-checked element access; the index is 64-bit so that n + 1 cannot overflow.
template <typename V>
auto& at(V& values, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(values.size()))
        throw IndexOutOfRangeError("Index " + std::to_string(index) + " out of bounds for length " +
                                   std::to_string(values.size()));
    return values[static_cast<std::size_t>(index)];
}

// The parameter search of xySplineFn.
constexpr int MAX_SEARCH_STEPS = 64;
constexpr double SEARCH_RELAXATION = 0.5;
// Compared with the squared error, so the search stops once the x error is below 0.01 in
// magnitude.
constexpr double SEARCH_TOLERANCE = 0.0001;
constexpr double ONE_THIRD = 0.3333333333;

}  // namespace

Spline::Spline(std::shared_ptr<std::vector<double>> y, bool bPrepareEnds) : y_(std::move(y)) {
    if (!y_) throw NullReferenceError("y is null");
    // The ends are copied before the derivatives are solved, so the derivatives see the closed
    // loop.
    if (bPrepareEnds) prepareEnds();
    computeSecondDerivatives();
}

Spline::Spline(std::shared_ptr<std::vector<double>> y) : Spline(std::move(y), true) {}

double Spline::clamp(double i, double low, double high) { return fmax(fmin(i, high), low); }

void Spline::prepareEnds() {
    std::vector<double>& y = *y_;
    const std::int64_t n = static_cast<std::int64_t>(y.size());
    // With n = 8, elements 0 and 1 take the values of 4 and 5, and elements 6 and 7 take those of
    // 2 and 3; with fewer than 4 values this line throws before any write.
    at(y, 0) = at(y, n - 4);
    at(y, 1) = at(y, n - 3);
    at(y, n - 2) = at(y, 2);
    at(y, n - 1) = at(y, 3);
}

void Spline::computeSecondDerivatives() {
    const std::vector<double>& y = *y_;
    const std::size_t n = y.size();
    y2_.assign(n, 0.0);
    std::vector<double> u(n, 0.0);
    // Forward sweep of d[i-1] + 4d[i] + d[i+1] = 6(y[i+1] - 2y[i] + y[i-1]); y2_ holds the factors
    // -1/p until the back pass.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double p = y2_[i - 1] + 4.0;
        y2_[i] = -1.0 / p;
        u[i] = ((y[i + 1] - 2.0 * y[i] + y[i - 1]) * 6.0 - u[i - 1]) / p;
    }
    // Back substitution; y2_[0] and y2_[n-1] end at 0, which gives natural ends.
    for (std::int64_t k = static_cast<std::int64_t>(n) - 2; k >= 0; --k)
        y2_[k] = y2_[k] * y2_[k + 1] + u[k];
}

double Spline::getCurrentPoint(double m) const {
    const std::vector<double>& y = *y_;
    const std::int64_t n = static_cast<std::int64_t>(y.size());
    const double x = clamp(m, 0.0, 1.0);
    if (x == 0.0) return at(y, 2);
    if (x == 1.0) return at(y, n - 2);
    // With n = 8 and m = 0.9, position is 5.6, so segment 5 is evaluated at t = 0.6; returning the
    // ends directly keeps k + 1 at most n - 2 when n > 4.
    const double position = x * static_cast<double>(n - 4) + 2.0;
    const std::int32_t k = toInt(std::floor(position));
    return fn(k, position - k);
}

double Spline::fn(std::int32_t n, double t) const {
    const std::vector<double>& y = *y_;
    const double y0 = at(y, n);
    const double y1 = at(y, std::int64_t(n) + 1);
    const double d0 = at(y2_, n);
    const double d1 = at(y2_, std::int64_t(n) + 1);
    // The linear blend (1-t)y0 + t y1 plus t(t-1)((2-t)d0 + (t+1)d1)/6; at t = 0.5 the curvature
    // term is -0.0625(d0 + d1).
    return y0 + (y1 * t + ((t - 1.0) * t) * ((t - 2.0) * d0 - (t + 1.0) * d1) / -6.0) - y0 * t;
}

double Spline::xySplineFn(std::span<const double> xA, double trueX) const {
    const std::vector<double>& y = *y_;
    const double x0 = at(xA, 0), x1 = at(xA, 1), x2 = at(xA, 2), x3 = at(xA, 3);
    const double y0 = at(y, 0), y1 = at(y, 1), y2 = at(y, 2), y3 = at(y, 3);
    auto bezierX = [&](double t) {
        const double s = 1.0 - t;
        return t * t * t * x0 + 3.0 * t * t * s * x1 + 3.0 * t * s * s * x2 + s * s * s * x3;
    };
    auto slopeX = [&](double t) {
        const double s = 1.0 - t;
        return 3.0 * t * t * x0 + (6.0 * t * s - 3.0 * t * t) * x1 + (3.0 * s * s - 6.0 * t * s) * x2 -
               3.0 * s * s * x3;
    };
    // Relaxed Newton steps kept inside the curve's own range of t; a flat spot falls back to a
    // plain step on the error. The step count bounds the search when it does not converge.
    double t = trueX / 3.0 + ONE_THIRD;
    // For xA = {1, 2/3, 1/3, 0}, bezierX(t) is t itself, so trueX = 0.8 starts at t = 0.6, halves
    // the gap each step and stops at t = 0.79375.
    for (int step = 0; step < MAX_SEARCH_STEPS; ++step) {
        const double error = bezierX(t) - trueX;
        if (std::isnan(error)) {
            t = error;  // a NaN curve has no parameter
            break;
        }
        if (error * error < SEARCH_TOLERANCE) break;
        const double slope = slopeX(t);
        const double correction = slope != 0.0 && std::isfinite(slope) ? error / slope : error;
        t = clamp(t - SEARCH_RELAXATION * correction, 0.0, 1.0);
    }
    // Bernstein blend of y[0..3], with y[0] at t = 0 and y[3] at t = 1.
    const double s = 1.0 - t;
    return std::pow(t, 3.0) * y3 +
           (std::pow(s, 3.0) * y0 + t * (std::pow(s, 2.0) * (3.0 * y1)) + std::pow(t, 2.0) * (s * (3.0 * y2)));
}

}  // namespace engine
