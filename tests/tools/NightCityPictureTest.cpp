// What the shown scene promises, checked on headless 1920 x 1080 frames with probes placed by the
// scene's own matrices: the plane lights as bright dots wherever they are in view and unhidden,
// the distant ring fading into a sky that darkens upwards, islands that stand out from the water
// and stars of more than one size.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(NightCityPicture, FoggedDistantBlocksFadeIntoASkyThatDarkensUpwards) {
    const Occluders city;
    ASSERT_FALSE(city.empty());
    std::vector<P3> roofs;  // a point on the roof of each block of both copies of the ring
    for (bool turned : {false, true}) {
        for (const auto& t : meshTriangles("buildings-distant", 8, turned)) {
            if (t[0][2] > 1 && t[0][2] == t[1][2] && t[1][2] == t[2][2])
                roofs.push_back({(t[0][0] + t[1][0] + t[2][0]) / 3, (t[0][1] + t[1][1] + t[2][1]) / 3, t[0][2]});
        }
    }
    ASSERT_FALSE(roofs.empty());
    // Past the fog's end a block has the fog colour wherever the glow is full; up its walls it keeps
    // the sky's share of the glow. Five levels of 255 between a roof and the sky above it is an edge
    // nobody sees in a dark picture; the flat grey blocks this replaces stood 13 levels above it.
    constexpr float kFade = 5.0f / 255.0f;
    constexpr float kFogEnd = 2500.0f;
    auto ray = [&](int x, int y) { return city.first(eye(), pixelRay(run_->scene(), static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)); };
    auto all = [&](int x0, int y0, int x1, int y1, auto&& pred) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (!pred(ray(x, y))) return false;
        return true;
    };
    // A pixel ray's length along the view is 1, so a hit's `along` is its view depth.
    auto isDistant = [&](const std::optional<Occluders::Hit>& h) { return h && h->distant && h->along > kFogEnd + 50; };
    auto isSky = [](const std::optional<Occluders::Hit>& h) { return !h; };
    // The bloom of a lit block spreads some 40 pixels around it: sky samples keep that far away.
    auto openSkyAround = [&](int x, int y) {
        for (int dx = -40; dx <= 40; dx += 8)
            for (int dy : {-40, 0, 40})
                if (!isSky(ray(x + dx, y + dy))) return false;
        return true;
    };

    // The vignette darkens towards the frame's edges; the sky is judged without it.
    run_->scene().settings()->vignette = false;
    int probes = 0, columns = 0;
    for (int pair = 0; pair < 5; ++pair) {
        ASSERT_TRUE(run_->startOnPair(pair));
        step(3000);
        struct Probe {
            int x, skyStart;
        };
        std::vector<Probe> found;
        for (const P3& roof : roofs) {
            const auto px = project(run_->scene(), roof);
            if (!px || px->depth < kFogEnd + 150 || px->x < 10 || px->x > kWidth - 10 || px->y < 10 || px->y > kHeight - 10)
                continue;
            // Near the horizon: the roof at most 6 degrees above it.
            const P3 up = sub(roof, eye());
            if (up[2] > std::tan(6.0f * 3.14159265f / 180.0f) * std::hypot(up[0], up[1])) continue;
            const int x = static_cast<int>(px->x);
            int y = static_cast<int>(px->y) + 2;
            if (!isDistant(ray(x, y))) continue;
            while (y > 8 && isDistant(ray(x, y - 1))) --y;
            const int skyStart = y - 1;  // the first row above the block's top
            if (!isSky(ray(x, skyStart)) || !all(x - 6, skyStart - 4, x + 6, skyStart - 2, isSky) ||
                !all(x - 6, y + 2, x + 6, y + 4, isDistant))
                continue;
            found.push_back({x, skyStart});
            if (found.size() == 12) break;
        }
        if (found.empty()) continue;
        const Frame frame = render(3000);
        for (const Probe& p : found) {
            // Medians of strips 13 pixels wide, so that a lit window or a star does not decide.
            const float block = frame.stripMedian(p.x, p.skyStart + 4, 6, 1);
            const float sky = frame.stripMedian(p.x, p.skyStart - 3, 6, 1);
            EXPECT_NEAR(block, sky, kFade) << "pair " << pair << ", column " << p.x << ", block top at row " << p.skyStart + 1;
            ++probes;
            // Up the column, wherever nothing stands in front of the sky: darker at every step.
            float below = sky;
            int steps = 0;
            for (int rise = 80; p.skyStart - rise >= 4; rise += 80) {
                const int y = p.skyStart - rise;
                if (!all(p.x - 3, y - 3, p.x + 3, y + 3, isSky) || !openSkyAround(p.x, y)) continue;
                const float here = frame.stripMedian(p.x, y, 3, 3);
                EXPECT_LT(here, below + 1.0f / 255.0f) << "pair " << pair << ", column " << p.x << ", row " << y;
                below = std::min(below, here);
                ++steps;
            }
            if (steps >= 3) {
                EXPECT_LT(below, sky - 0.03f) << "pair " << pair << ", column " << p.x << ": the sky hardly darkens upwards";
                ++columns;
            }
        }
    }
    EXPECT_GE(probes, 8) << "too few fogged distant blocks against the sky to judge";
    EXPECT_GE(columns, 3) << "too few open columns of sky to judge";
}

// Pixels that a draw changes: the frame with it against the frame without it.
std::vector<bool> changedBy(const Frame& with, const Frame& without, int levels) {
    std::vector<bool> mask(static_cast<std::size_t>(with.width) * static_cast<std::size_t>(with.height));
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const std::uint8_t* a = with.at(x, y);
            const std::uint8_t* b = without.at(x, y);
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(with.width) + static_cast<std::size_t>(x)] =
                std::abs(a[0] - b[0]) > levels || std::abs(a[1] - b[1]) > levels || std::abs(a[2] - b[2]) > levels;
        }
    return mask;
}

TEST_F(NightCityPicture, IslandsStandOutFromTheWaterAlongTheirShores) {
    run_->scene().settings()->vignette = false;
    int shorePairs = 0, lamps = 0;
    double landSum = 0, waterSum = 0;
    for (int pair : {0, 2, 4}) {
        ASSERT_TRUE(run_->startOnPair(pair));
        const Frame all = render(3000);
        tree_->islands->enabled = false;
        const Frame noIslands = render(3000);
        tree_->islands->enabled = true;
        tree_->water->enabled = false;
        const Frame noWater = render(3000);
        tree_->water->enabled = true;
        const auto land = changedBy(all, noIslands, 2);
        const auto water = changedBy(all, noWater, 2);
        auto is = [&](const std::vector<bool>& m, int x, int y) {
            return all.inside(x, y) && m[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
        };
        for (int y = 0; y < kHeight; y += 2) {
            for (int x = 0; x < kWidth; x += 2) {
                if (!is(land, x, y)) continue;
                const std::uint8_t* p = all.at(x, y);
                if (all.luma(x, y) > 0.3f && p[0] > p[2] + 40) ++lamps;
                // A shore: land here, water 3 and 6 pixels away in one direction.
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int wx = x + 6 * dx, wy = y + 6 * dy;
                    if (is(water, wx, wy) && !is(land, wx, wy) && is(water, x + 3 * dx, y + 3 * dy) &&
                        !is(land, x + 3 * dx, y + 3 * dy)) {
                        landSum += all.luma(x, y);
                        waterSum += all.luma(wx, wy);
                        ++shorePairs;
                    }
                }
            }
        }
    }
    ASSERT_GT(shorePairs, 200) << "hardly any shore in view";
    // Eight levels of 255 between the two sides of a shore, on average, is an edge that reads at a
    // glance in a dark picture.
    EXPECT_GT((landSum - waterSum) / shorePairs, 8.0 / 255.0);
    EXPECT_GT(lamps, 0) << "no lit spot on the islands";
}

TEST_F(NightCityPicture, StarsComeInSeveralSizesAndStayRound) {
    struct Star {
        int core;     // pixels at half the star's peak or more
        float spread;  // its widest width over its narrowest
    };
    auto starsOf = [&](frames::HeadlessSceneRun& run, veltora::test::SceneTree& tree) {
        const int w = run.width(), h = run.height();
        auto frame = [&] {
            run.renderAt(3000);
            Frame f{w, h, {}};
            std::string error;
            EXPECT_TRUE(run.readRgba(f.rgba, &error)) << error;
            return f;
        };
        const Frame with = frame();
        tree.stars->enabled = false;
        const Frame without = frame();
        tree.stars->enabled = true;
        const auto mask = changedBy(with, without, 6);
        std::vector<bool> seen(mask.size());
        std::vector<Star> stars;
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                if (!mask[start] || seen[start]) continue;
                std::vector<std::pair<int, int>> pixels{{x, y}}, todo{{x, y}};
                seen[start] = true;
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = px + dx, ny = py + dy;
                            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                            const std::size_t i = static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx);
                            if (mask[i] && !seen[i]) {
                                seen[i] = true;
                                pixels.emplace_back(nx, ny);
                                todo.emplace_back(nx, ny);
                            }
                        }
                }
                auto gain = [&](std::pair<int, int> p) { return with.luma(p.first, p.second) - without.luma(p.first, p.second); };
                float top = 0;
                for (const auto& p : pixels) top = std::max(top, gain(p));
                int core = 0;
                for (const auto& p : pixels) core += gain(p) >= top * 0.5f ? 1 : 0;
                // Widths of the core across sixteen directions: equal for a disc, 1.41 times
                // apart for a square, whichever way it is turned.
                float widest = 0, narrowest = 1e9f;
                for (int k = 0; k < 16; ++k) {
                    const double a = 3.14159265 * k / 16, ux = std::cos(a), uy = std::sin(a);
                    double lo = 1e9, hi = -1e9;
                    for (const auto& p : pixels)
                        if (gain(p) >= top * 0.5f) {
                            lo = std::min(lo, p.first * ux + p.second * uy);
                            hi = std::max(hi, p.first * ux + p.second * uy);
                        }
                    widest = std::max(widest, static_cast<float>(hi - lo + 1));
                    narrowest = std::min(narrowest, static_cast<float>(hi - lo + 1));
                }
                stars.push_back({core, widest / narrowest});
            }
        }
        return stars;
    };

    const auto stars = starsOf(*run_, *tree_);
    ASSERT_GT(stars.size(), 20u) << "hardly any stars in view";
    int small = 0, large = 0;
    for (const Star& s : stars) {
        small += s.core <= 2 ? 1 : 0;
        large += s.core >= 8 ? 1 : 0;
    }
    EXPECT_GT(small, 0) << "no star of a pixel or two";
    EXPECT_GT(large, 0) << "no star of several pixels";

    // The widest stars drawn twice as large are still discs, not squares or facets.
    run_.reset();
    std::string why;
    auto large4k = frames::HeadlessSceneRun::create(kBundle, 3840, 2160, 7, &why);
    ASSERT_TRUE(large4k) << why;
    veltora::test::SceneTree tree4k(large4k->scene());
    int judged = 0;
    // On the pixel grid a disc nine to twelve pixels across spreads about 1.1, a square of the same
    // reach 1.25 and more (1.41 for a large one).
    for (const Star& s : starsOf(*large4k, tree4k)) {
        if (s.core < 60) continue;
        EXPECT_LT(s.spread, 1.18f) << "a star of " << s.core << " pixels is not round";
        ++judged;
    }
    EXPECT_GT(judged, 0) << "no wide star to judge at 3840 x 2160";
}

// A square of 2 r + 1 pixels around every pixel of the mask, through running sums of rows and then
// of columns.
std::vector<bool> grown(const std::vector<bool>& mask, int width, int height, int r) {
    auto pass = [&](const std::vector<int>& in, bool rows) {
        std::vector<int> out(in.size());
        const int lines = rows ? height : width, length = rows ? width : height;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) { return rows ? static_cast<std::size_t>(l) * width + i : static_cast<std::size_t>(i) * width + l; };
            int sum = 0;
            for (int i = 0; i < length + r; ++i) {
                if (i < length) sum += in[at(i)];
                if (i - 2 * r - 1 >= 0) sum -= in[at(i - 2 * r - 1)];
                if (i - r >= 0 && i - r < length) out[at(i - r)] = sum;
            }
        }
        return out;
    };
    const std::vector<int> cols = pass(pass(std::vector<int>(mask.begin(), mask.end()), true), false);
    std::vector<bool> out(mask.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = cols[i] > 0;
    return out;
}

TEST_F(NightCityPicture, RoofLampsAreSmallBeaconsInARedGlowOfTheirOwn) {
    run_->scene().settings()->vignette = false;
    // Red the bloom of the lamps' lights adds: 16 levels of 255 is a glow seen at a glance on the
    // night sky; the flat boxes this replaces had 10 at most beside them.
    constexpr int kGlow = 16;
    long body = 0, glow = 0, glowOnLamps = 0;
    for (int pair = 0; pair < 5; ++pair) {
        ASSERT_TRUE(run_->startOnPair(pair));
        const Frame all = render(3000);
        tree_->redLights->enabled = false;
        const Frame noLights = render(3000);
        tree_->redLamps->enabled = false;
        const Frame none = render(3000);
        tree_->redLights->enabled = true;
        tree_->redLamps->enabled = true;
        const auto lamps = changedBy(noLights, none, 8);
        // The glow within 40 pixels of a lamp: the bloom's lights sit on the lamps.
        const auto nearLamps = grown(lamps, kWidth, kHeight, 40);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
                body += lamps[i] ? 1 : 0;
                if (all.at(x, y)[0] - noLights.at(x, y)[0] < kGlow) continue;
                ++glow;
                glowOnLamps += nearLamps[i] ? 1 : 0;
            }
        }
    }
    ASSERT_GT(body, 0) << "no roof lamp in view";
    // A lamp reads as a light when its glow is several times its own size.
    EXPECT_GT(glow, 3 * body) << "lamp pixels " << body << ", glow pixels " << glow;
    EXPECT_GT(glowOnLamps, glow * 9 / 10) << "the red glow is not where the lamps are";
}

// Close up a lamp is a light seen at night, not a flat red shape: its middle is whiter than the
// flat red body alone, and its glow falls off outwards without a cliff. The nearest lamp of the
// first camera pair, 11 px across at 1080p.
TEST_F(NightCityPicture, ARoofLampCloseUpHasABrightCoreFallingOffSmoothly) {
    run_->scene().settings()->vignette = false;
    ASSERT_TRUE(run_->startOnPair(0));
    const Frame all = render(3000);
    tree_->redLamps->enabled = false;
    const Frame noBodies = render(3000);
    tree_->redLamps->enabled = true;
    const auto bodies = changedBy(all, noBodies, 8);
    int cx = -1, cy = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (bodies[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] &&
                (cx < 0 || all.luma(x, y) > all.luma(cx, cy))) {
                cx = x;
                cy = y;
            }
        }
    }
    ASSERT_GE(cx, 0) << "no roof lamp in view";
    // The body alone is red at (255, 77, 77): a core lifts green by far more than a glow's tint.
    EXPECT_GT(all.at(cx, cy)[1], 77 + 50) << "the lamp's middle at (" << cx << ", " << cy << ") is flat red";
    // Rings of 2 px from the core outwards: each darker than the one inside it, none by more than
    // a third of the core's brightness (a flat shape drops from its colour to the sky at once).
    float inner = all.peak(static_cast<float>(cx), static_cast<float>(cy), 1);
    for (float r = 2; r < 12; r += 2) {
        const float ring = all.ringMedian(static_cast<float>(cx), static_cast<float>(cy), r, r + 2);
        EXPECT_LT(ring, inner + 0.01f) << "ring at " << r << " px";
        EXPECT_LT(inner - ring, 0.34f) << "a cliff at " << r << " px: " << inner << " to " << ring;
        inner = ring;
    }
}

TEST_F(NightCityPicture, NeonSignsKeepTheirColourUnderTheirBloom) {
    // Sign pixels (the neon draws add 40 levels or more) that burn out: turned white, every channel
    // near full scale where the wall behind was not already that bright; or any channel at full
    // scale over a dark wall. A few where a tube crosses a lit window's bloom, not a burnt-out sign.
    long sign = 0, burnt = 0, clipped = 0;
    auto judge = [&](double ms) {
        const Frame all = render(ms);
        tree_->neon1->enabled = false;
        tree_->neon2->enabled = false;
        const Frame without = render(ms);
        tree_->neon1->enabled = true;
        tree_->neon2->enabled = true;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* a = all.at(x, y);
                const std::uint8_t* b = without.at(x, y);
                if (std::max({a[0] - b[0], a[1] - b[1], a[2] - b[2]}) < 40) continue;
                ++sign;
                if (std::max({b[0], b[1], b[2]}) < 200 && std::min({a[0], a[1], a[2]}) >= 235) ++burnt;
                if (std::max({b[0], b[1], b[2]}) < 120 && std::max({a[0], a[1], a[2]}) >= 254) ++clipped;
            }
        }
    };
    // Where a tall yellow sign stands close to the camera.
    run_->runUpTo(45000);
    judge(45000);
    for (int pair = 0; pair < 5; ++pair) {
        ASSERT_TRUE(run_->startOnPair(pair));
        judge(3000);
    }
    ASSERT_GT(sign, 2000) << "hardly any neon in view";
    EXPECT_LT(burnt, sign / 100) << burnt << " of " << sign << " sign pixels burnt out to white";
    EXPECT_LT(clipped, sign / 50) << clipped << " of " << sign << " sign pixels at full scale over a dark wall";
}

}  // namespace
