/*
 * Turns quality values to and from text, and resolves an automatic choice against the device.
 */
#include "Veltora_3D/renderer/RenderQuality.h"

#include "platform/mtl/Device.h"

namespace app {

// Any value other than light is named "full".
const char* name(RenderQuality quality) { return quality == RenderQuality::light ? "light" : "full"; }

// On false, choice is left as it was; "automatic" clears it to empty.
bool parseQualityChoice(std::string_view text, QualityChoice& choice) {
    if (text == "automatic") {
        choice.reset();
    } else if (text == "full" || text == "light") {
        choice = text == "full" ? RenderQuality::full : RenderQuality::light;
    } else {
        return false;
    }
    return true;
}

RenderQuality resolveQuality(QualityChoice choice, const mtl::Device& device) {
    if (choice) return *choice;
    return device.isSoftwareRenderer() ? RenderQuality::light : RenderQuality::full;
}

}  // namespace app
