// The light pipeline draws the shown scene's picture: 1920 x 1080 frames drawn both ways at the
// same scene times are compared by their structural similarity (SSIM of the luma, 8 x 8 windows).
// Two bounds: the light frame must be nearer the full one than the full frame moved by one pixel
// is (what the one sample changes is the edges' coverage, less than a pixel; a missing or
// displaced bloom, haze or light changes more), and its SSIM at least 0.97 (measured 0.984 to
// 0.992; the full frame one thirtieth of a second later scores 0.89 to 0.99 against it). On
// failure both frames are written beside the test as PNG files, for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/NightCitySupport.h"
#include "tools/frames/HeadlessSceneRun.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kWindow = 8, kStride = 4;

std::vector<double> luma(const std::vector<std::uint8_t>& rgba) {
    std::vector<double> y(rgba.size() / 4);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = 0.299 * rgba[4 * i] + 0.587 * rgba[4 * i + 1] + 0.114 * rgba[4 * i + 2];
    return y;
}

// The mean SSIM over windows of kWindow pixels every kStride pixels, with the usual constants
// for 8-bit values (K1 0.01, K2 0.03).
double ssim(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const std::vector<double> x = luma(a), y = luma(b);
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    const double n = kWindow * kWindow;
    double sum = 0;
    int windows = 0;
    for (int top = 0; top + kWindow <= kHeight; top += kStride) {
        for (int left = 0; left + kWindow <= kWidth; left += kStride) {
            double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
            for (int r = top; r < top + kWindow; ++r) {
                for (int c = left; c < left + kWindow; ++c) {
                    const double p = x[static_cast<std::size_t>(r) * kWidth + c], q = y[static_cast<std::size_t>(r) * kWidth + c];
                    sx += p, sy += q, sxx += p * p, syy += q * q, sxy += p * q;
                }
            }
            const double mx = sx / n, my = sy / n;
            const double vx = sxx / n - mx * mx, vy = syy / n - my * my, cxy = sxy / n - mx * my;
            sum += ((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2));
            ++windows;
        }
    }
    return sum / windows;
}

std::vector<std::uint8_t> frameAt(app::RenderQuality quality, double ms, std::string& why) {
    auto run = frames::HeadlessSceneRun::create(nightcity::kBundle, kWidth, kHeight, 7, &why, quality);
    if (!run) return {};
    run->runUpTo(ms);
    run->renderAt(ms);
    std::vector<std::uint8_t> rgba;
    if (!run->readRgba(rgba, &why)) return {};
    return rgba;
}

void keep(const std::vector<std::uint8_t>& rgba, const std::string& name) {
    const auto path = std::filesystem::current_path() / name;
    std::string error;
    if (frames::writePng(path, rgba, kWidth, kHeight, &error)) std::printf("written: %s\n", path.c_str());
}

TEST(NightCityLightPicture, TheLightPipelineDrawsThePictureTheFullOneDraws) {
    // Early on the first flight (sky, water, haze over the ring), over the city with its signs,
    // and low over the water among the lights.
    for (const double ms : {3000.0, 24000.0, 45000.0}) {
        SCOPED_TRACE("scene time " + std::to_string(ms) + " ms");
        std::string why;
        const auto full = frameAt(app::RenderQuality::full, ms, why);
        if (full.empty()) GTEST_SKIP() << why;
        const auto light = frameAt(app::RenderQuality::light, ms, why);
        ASSERT_FALSE(light.empty()) << why;
        // The full frame one pixel to the right (its first column kept).
        std::vector<std::uint8_t> moved = full;
        for (int row = 0; row < kHeight; ++row) {
            auto* line = moved.data() + static_cast<std::size_t>(row) * kWidth * 4;
            std::copy_backward(line, line + (kWidth - 1) * 4, line + kWidth * 4);
        }
        const double lightLike = ssim(full, light), movedLike = ssim(full, moved);
        std::printf("at %.0f ms: SSIM light/full %.4f, full moved by a pixel/full %.4f\n", ms, lightLike, movedLike);
        EXPECT_GT(lightLike, movedLike) << "the light frame differs from the full one more than a pixel's move does";
        EXPECT_GE(lightLike, 0.97);
        if (HasFailure()) {
            const std::string stem = "night_city_" + std::to_string(static_cast<int>(ms));
            keep(full, stem + "_full.png");
            keep(light, stem + "_light.png");
        }
    }
}

}  // namespace
