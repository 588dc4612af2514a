// The brutalist rooms' stand-in content: two concrete halls (the second in three meshes: its
// structure, its light strips and its skylight panes), the concrete atlases with their mip chains,
// the atlas's glow for the bloom passes and the skylights' daylight.
#pragma once

#include <filesystem>

namespace further {

// Writes <root>/models and <root>/textures.
void writeBrutalism(const std::filesystem::path& root, unsigned threads);

}  // namespace further
