// ColorMode: the colour-filter choice of a scene's settings. Unlike the other engine enumerations
// its entries are in UpperCamelCase.
#pragma once

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(ColorMode, Normal, Grayscale, Sepia, HighContrast, LowContrast, BlackAndWhite, IsolatedColor, Crosshatch,
            LimitedColors)

}  // namespace engine
