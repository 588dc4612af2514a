// The arctic bay's stand-in content: low-poly mountains, the bay's water, sky, stars, clouds, suns,
// ships and the animated birds, penguins and seals with their vertex-animation textures, and the
// palettes and skies of the four times of day.
#pragma once

#include <filesystem>

namespace further {

// Writes <root>/models and <root>/textures.
void writeArctic(const std::filesystem::path& root, unsigned threads);

}  // namespace further
