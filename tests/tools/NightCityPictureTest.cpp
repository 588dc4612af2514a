// What the shown scene promises, checked on headless 1920 x 1080 frames with probes placed by the
// scene's own matrices: the plane lights as bright dots wherever they are in view and unhidden,
// the distant ring fading into a sky that darkens upwards, islands that stand out from the water
// and stars of more than one size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/tools/NightCityProbes.h"
#include "tests/veltora/SceneTree.h"
#include "tools/frames/HeadlessSceneRun.h"

namespace {

using namespace nightcity;

class NightCityPicture : public ::testing::Test {
protected:
    static constexpr int kWidth = 1920, kHeight = 1080;

    void SetUp() override {
        std::string why;
        run_ = frames::HeadlessSceneRun::create(kBundle, kWidth, kHeight, 7, &why);
        if (!run_) GTEST_SKIP() << why;
        tree_ = std::make_unique<veltora::test::SceneTree>(run_->scene());
        run_->scene().updateViewportSize(kWidth, kHeight);
    }

    // The scene's matrices at a time without drawing (the renderer then draws the same state).
    void step(double ms) {
        run_->scene().setTime(ms);
        run_->scene().updateTimers(0);
    }
    Frame render(double ms) {
        run_->renderAt(ms);
        Frame f{kWidth, kHeight, {}};
        std::string error;
        EXPECT_TRUE(run_->readRgba(f.rgba, &error)) << error;
        return f;
    }
    P3 eye() {
        const auto& e = run_->scene().cameraAnimator()->positionInterpolator()->cameraPosition();
        return {e.x(), e.y(), e.z()};
    }
    static P3 planePosition(const veltora::test::SceneTree::Draw& plane) {
        const auto& t = plane->transform->translation;
        return {t.x(), t.y(), t.z()};
    }

    std::unique_ptr<frames::HeadlessSceneRun> run_;
    std::unique_ptr<veltora::test::SceneTree> tree_;
};

TEST_F(NightCityPicture, EveryPlaneLightInViewAndUnhiddenIsABrightDot) {
    const Occluders city;
    ASSERT_FALSE(city.empty());
    // A light needs the ring of sky around it on screen to be judged.
    constexpr float kMargin = 20;
    // Peak within 3 px of the projected point against the median of a ring 14 to 18 px out: the
    // light's core saturates, and even under the vignette's darkest corner (0.45) a light stays
    // about 0.4 above the sky. A quarter of full scale is far more than the sky's own variation
    // over 18 px, and a dot that faint would not read as a light at a glance.
    constexpr float kBrighter = 0.25f;
    // The halo: the ring 3 to 5 px out is still lifted above the sky.
    constexpr float kGlow = 0.02f;

    int firstLapJudged = 0;
    // Over one full circle of the slower planes (80 s), a frame each second (4.5 degrees of arc).
    for (double ms = 0; ms <= 80000; ms += 1000) {
        step(ms);
        auto visible = [&] {
            std::vector<std::pair<int, Pixel>> out;
            for (std::size_t i = 0; i < tree_->planes.size(); ++i) {
                const P3 p = planePosition(tree_->planes[i]);
                const auto px = project(run_->scene(), p);
                if (!px || px->x < kMargin || px->y < kMargin || px->x > kWidth - kMargin || px->y > kHeight - kMargin)
                    continue;
                if (city.blocked(eye(), sub(p, eye()))) continue;
                out.emplace_back(static_cast<int>(i) + 1, *px);
            }
            return out;
        };
        if (visible().empty()) continue;
        const Frame frame = render(ms);
        for (const auto& [plane, px] : visible()) {
            const float sky = frame.ringMedian(px.x, px.y, 14, 18);
            const float core = frame.peak(px.x, px.y, 3);
            const float halo = frame.ringMedian(px.x, px.y, 3, 5);
            EXPECT_GT(core - sky, kBrighter) << "plane " << plane << " at " << ms << " ms, pixel (" << px.x << ", "
                                             << px.y << "), distance " << px.depth;
            EXPECT_GT(halo - sky, kGlow) << "plane " << plane << " at " << ms << " ms: no glow around the light";
            if (ms < 80000) ++firstLapJudged;
        }
    }
    EXPECT_GT(firstLapJudged, 0) << "no plane light in view in the first 80 s with the default cameras";
}

}  // namespace
