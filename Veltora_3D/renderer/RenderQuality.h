// Which pipeline the renderer draws a scene with. The full one is the specified pipeline: four
// samples in every scene pass, resolved into the drawable and the blur's texture. The light one
// is for renderers that draw on the CPU, where every sample and every pixel costs CPU time: one
// sample in every pass, drawn straight into the drawable and the blur's texture (so there is no
// resolve and no multisample target), with the blur's offscreen target at half its size.
// Decision: the choice is made once per renderer, from what was asked (automatic unless a setting
// or an option says otherwise) and the device's renderer string; a GPU gets the full pipeline
// unless light is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mtl {
class Device;
}

namespace app {

enum class RenderQuality { full, light };

// What was asked: none for automatic.
using QualityChoice = std::optional<RenderQuality>;

// "full" or "light".
const char* name(RenderQuality quality);
// "automatic", "full" or "light" into `choice`; false for anything else.
bool parseQualityChoice(std::string_view text, QualityChoice& choice);

// Automatic: light on a software rasteriser, full otherwise (the null device included).
RenderQuality resolveQuality(QualityChoice choice, const mtl::Device& device);

// Samples of every scene pass's colour and depth targets and of the pipelines drawn into them.
inline std::size_t sampleCount(RenderQuality quality) { return quality == RenderQuality::light ? 1 : 4; }
// The blur's offscreen target is minSize on its shorter side, divided by this.
inline std::int32_t blurSizeDivisor(RenderQuality quality) { return quality == RenderQuality::light ? 2 : 1; }

}  // namespace app
