// A frame of the shown scene rendered headless at a fixed time with a seeded generator, judged by
// loose statistics rather than a golden image: each check compares the frame with one rendered
// without the effect it looks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/commands/DrawBlurredCommand.h"
#include "tests/tools/NightCitySupport.h"
#include "tools/frames/HeadlessSceneRun.h"
#include "veltora/VeltoraSettings.h"

namespace {

using nightcity::forEachCommand;
using nightcity::kBundle;

// One frame of the scene at 960 x 540 from the start of the first camera flight.
class NightCityFrame : public ::testing::Test {
protected:
    static constexpr int kWidth = 960, kHeight = 540;

    void SetUp() override {
        std::string why;
        run_ = frames::HeadlessSceneRun::create(kBundle, kWidth, kHeight, 7, &why);
        if (!run_) GTEST_SKIP() << why;
    }

    std::vector<std::uint8_t> render() {
        run_->renderAt(3000.0);
        std::vector<std::uint8_t> rgba;
        std::string error;
        EXPECT_TRUE(run_->readRgba(rgba, &error)) << error;
        return rgba;
    }

    std::shared_ptr<engine::DrawBlurredCommand> drawBloom() {
        std::shared_ptr<engine::DrawBlurredCommand> found;
        forEachCommand(run_->scene().commands, [&](const std::shared_ptr<engine::Command>& c) {
            if (c->name == "draw bloom") found = std::dynamic_pointer_cast<engine::DrawBlurredCommand>(c);
        });
        return found;
    }

    static float luma(const std::vector<std::uint8_t>& p, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return (0.2126f * p[i] + 0.7152f * p[i + 1] + 0.0722f * p[i + 2]) / 255.0f;
    }
    static float meanLuma(const std::vector<std::uint8_t>& p, int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += luma(p, x, y);
        return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
    }

    std::unique_ptr<frames::HeadlessSceneRun> run_;
};

TEST_F(NightCityFrame, ShowsADarkSkyAboveBrightLitWindows) {
    const auto frame = render();
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    // The sky over the left third (the tallest towers stand on the right) is a dark night blue.
    EXPECT_LT(meanLuma(frame, 0, 0, kWidth / 3, kHeight / 10), 0.08f);
    const std::size_t top = (static_cast<std::size_t>(10) * kWidth + 100) * 4;
    EXPECT_GE(frame[top + 2], frame[top]) << "the sky is bluish";
    // Lit windows: a good number of bright, warm pixels, and most of the frame stays dark.
    int lit = 0, dark = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            if (luma(frame, x, y) > 0.55f && frame[i] >= frame[i + 2]) ++lit;
            if (luma(frame, x, y) < 0.12f) ++dark;
        }
    }
    EXPECT_GT(lit, kWidth * kHeight / 500);
    EXPECT_GT(dark, kWidth * kHeight / 2);
}

TEST_F(NightCityFrame, WindowsGoDarkAsTheLightsSettingFalls) {
    auto litPixels = [](const std::vector<std::uint8_t>& frame) {
        int lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) lit += luma(frame, x, y) > 0.45f ? 1 : 0;
        return lit;
    };
    const int full = litPixels(render());
    run_->scene().settings()->lights = 0.5f;
    const int half = litPixels(render());
    run_->scene().settings()->lights = 0.0f;
    const int none = litPixels(render());
    EXPECT_LT(half, full * 0.8);
    EXPECT_GT(half, full * 0.2);
    EXPECT_LT(none, full * 0.3) << "only the neon, the lamps and the plane lights stay lit";
}

TEST_F(NightCityFrame, BloomBrightensTheSurroundingsOfTheNeonSigns) {
    const auto bloomed = render();
    auto bloom = drawBloom();
    ASSERT_TRUE(bloom);
    bloom->enabled = false;
    const auto plain = render();
    // Neon: strongly saturated bright pixels of the plain frame; their ring of 4 to 12 pixels must
    // gain light from the bloom.
    double gain = 0;
    int ring = 0, neon = 0;
    for (int y = 12; y < kHeight - 12; y += 2) {
        for (int x = 12; x < kWidth - 12; x += 2) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            const int hi = std::max({plain[i], plain[i + 1], plain[i + 2]});
            const int lo = std::min({plain[i], plain[i + 1], plain[i + 2]});
            if (hi < 150 || hi - lo < 90) continue;
            ++neon;
            for (auto [dx, dy] : {std::pair{8, 0}, std::pair{-8, 0}, std::pair{0, 8}, std::pair{0, -8}}) {
                gain += luma(bloomed, x + dx, y + dy) - luma(plain, x + dx, y + dy);
                ++ring;
            }
        }
    }
    ASSERT_GT(neon, 5) << "no neon sign in view";
    EXPECT_GT(gain / ring, 0.01);
    // Bloom only adds light.
    EXPECT_GE(meanLuma(bloomed, 0, 0, kWidth, kHeight), meanLuma(plain, 0, 0, kWidth, kHeight));
}

TEST_F(NightCityFrame, TheVignetteDarkensTheCornersAndSparesTheMiddle) {
    const auto framed = render();
    run_->scene().settings()->vignette = false;
    const auto open = render();
    const int w = kWidth / 10, h = kHeight / 10;
    const float corners = meanLuma(framed, 0, kHeight - h, w, kHeight) + meanLuma(framed, kWidth - w, kHeight - h, kWidth, kHeight);
    const float openCorners = meanLuma(open, 0, kHeight - h, w, kHeight) + meanLuma(open, kWidth - w, kHeight - h, kWidth, kHeight);
    ASSERT_GT(openCorners, 0.01f) << "the lower corners show something to darken";
    EXPECT_LT(corners, openCorners * 0.75f);
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_GT(meanLuma(framed, cx - w, cy - h, cx + w, cy + h), meanLuma(open, cx - w, cy - h, cx + w, cy + h) * 0.9f);
}

// The frame job's start time: the camera has flown on to where a wallpaper started that long ago
// would show it, so that two starts far apart look at the city from different places.
TEST_F(NightCityFrame, StartsFarApartShowTheCityFromDifferentPlaces) {
    auto startAt = [](double ms, engine::Vec3& eye) {
        std::string why;
        auto run = frames::HeadlessSceneRun::create(kBundle, kWidth, kHeight, 7, &why);
        EXPECT_TRUE(run) << why;
        std::vector<std::uint8_t> rgba;
        if (!run) return rgba;
        run->runUpTo(ms);
        run->renderAt(ms);
        eye = run->scene().cameraAnimator()->positionInterpolator()->cameraPosition();
        std::string error;
        EXPECT_TRUE(run->readRgba(rgba, &error)) << error;
        return rgba;
    };
    engine::Vec3 early;
    const auto first = startAt(3000.0, early);
    for (const double later : {45000.0, 600000.0}) {
        SCOPED_TRACE(later);
        engine::Vec3 eye;
        const auto frame = startAt(later, eye);
        ASSERT_EQ(frame.size(), first.size());
        const float moved = std::hypot(eye.x() - early.x(), eye.y() - early.y(), eye.z() - early.z());
        EXPECT_GT(moved, 100.0f) << "the camera stayed where it starts";
        // More than the plane lights: a good part of the picture changes.
        int changed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) changed += std::abs(luma(frame, x, y) - luma(first, x, y)) > 0.05f ? 1 : 0;
        EXPECT_GT(changed, kWidth * kHeight / 20);
    }
}

}  // namespace
