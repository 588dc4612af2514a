// The stand-in city's layout, in world units (mesh units x 100, z up): islands, the buildings on
// them, the neon signs on their walls and the lamps on their roofs. Lots near the camera flights'
// eye paths stay empty so that no camera flies through a wall or closer than the near plane.
#pragma once

#include <vector>

namespace bundlegen {

inline constexpr float kFloor = 6.0f;  // storey height, world units
inline constexpr float kBay = 5.0f;    // window bay width
inline constexpr int kFacadeColumns = 64;  // window bays across the facade texture
inline constexpr int kFacadeRows = 32;     // storeys down the facade texture

struct Island {
    float cx, cy, radius;
    float phase1, phase2, wobble1, wobble2;
    // Shore radius towards angle a.
    float shore(float a) const;
    // How far inside (positive) or outside the shore the point is.
    float inside(float x, float y) const;
};

struct Box {
    float x0, y0, x1, y1, z0, z1;
};

struct Building {
    std::vector<Box> parts;  // stacked, each narrower than the one below
    float uOffset, vOffset;  // facade texture offset in whole window cells
    float top() const { return parts.back().z1; }
};

enum class Facing { PosX, NegX, PosY, NegY };

struct NeonSign {
    float x, y, z;       // centre on the wall
    Facing facing;
    float width, height;
    int cell;            // atlas cell
};

// A warning lamp on a roof: its centre, on a post from the roof when it stands higher.
struct RoofLamp {
    float x, y, z;
    float roof;
};

// A roof lamp's round body, world units.
inline constexpr float kLampRadius = 0.9f;

// A roof lamp's glow, drawn with the neon signs, whose draw adds its texture onto the picture:
// shells nested round the lamp, each of one colour from a 4 x 4 patch of the neon atlas (an ASTC
// block of one colour, kept exact). A line of sight crosses the front of every shell wider than
// its distance from the lamp's centre, so from every side the glow is brightest on the lamp, whose
// middle it lifts towards white, and falls off smoothly outwards, with nothing that must turn
// towards the camera.
struct LampGlowShell {
    float radius;            // world units
    float red, green, blue;  // what it adds where a line of sight crosses it
    int texelX, texelY;      // the patch's top-left texel in the atlas
};
const std::vector<LampGlowShell>& lampGlowShells();

struct City {
    std::vector<Island> islands;
    std::vector<Building> buildings;
    std::vector<NeonSign> signs;
    std::vector<RoofLamp> lamps;
};

// The eye segments of the camera pairs.
struct Segment {
    float ax, ay, az, bx, by, bz;
};
const std::vector<Segment>& cameraEyePaths();
float distanceToEyePaths(float x, float y);

City makeCity();

}  // namespace bundlegen
