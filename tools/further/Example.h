// The test landscape's stand-in content: flat-coloured mountains (lit and shaded halves), a rock,
// grounds, hills, water with highlights, sky objects, a textured test cube and an animal moved by
// a vertex-animation texture.
#pragma once

#include <filesystem>

namespace further {

// Writes <root>/models and <root>/textures.
void writeExample(const std::filesystem::path& root, unsigned threads);

}  // namespace further
