/*
 * Builds the scene's texture descriptions once. Palettes and skies are RGBA8 files clamped at the
 * edges, the noise and caustics textures are ASTC and repeat, and the five animation textures are
 * half-float files sized from the matching layout in Animations. The constructor calls
 * Animations::instance(), so that singleton is always built before this one. `textures` holds all
 * fifteen, and `palettes` and `skies` regroup the time-of-day ones.
 */
#include "arctic/Textures.h"

#include "arctic/Animations.h"

namespace arctic {
namespace {

using engine::TextureFiltering;
using engine::TextureFormat;
using engine::TextureWrapping;

// Copies each argument into a fresh descriptor. Width and height are not set here; of this file's
// helpers, only animation() sets them.
std::shared_ptr<engine::Texture> texture(const char* name, const char* fileName, TextureFormat format,
                                         TextureFiltering minFilter, TextureFiltering magFilter,
                                         TextureWrapping wrapping, std::int32_t mipmaps) {
    auto t = std::make_shared<engine::Texture>();
    t->name = name;
    t->fileName = fileName;
    t->format = format;
    t->minFilter = minFilter;
    t->magFilter = magFilter;
    t->wrapping = wrapping;
    t->mipmaps = mipmaps;
    return t;
}

// The file name is the texture name. Nearest filtering returns single texels without blending,
// clamping stops lookups near 0 or 1 from wrapping to the far edge, and there are no mipmaps.
std::shared_ptr<engine::Texture> palette(const char* name) {
    return texture(name, name, TextureFormat::RGBA8, TextureFiltering::NEAREST, TextureFiltering::NEAREST,
                   TextureWrapping::CLAMP_TO_EDGE, 0);
}

// The same as palette() except for linear filtering, which blends neighbouring texels of the sky
// gradient.
std::shared_ptr<engine::Texture> sky(const char* name) {
    return texture(name, name, TextureFormat::RGBA8, TextureFiltering::LINEAR, TextureFiltering::LINEAR,
                   TextureWrapping::CLAMP_TO_EDGE, 0);
}

// A raw half-float file carries no header: its size comes from the animation's layout.
std::shared_ptr<engine::Texture> animation(const char* name, const char* fileName,
                                           const engine::TextureAnimationChunked& layout) {
    // RGBA16F matches the fp16 file. Nearest filtering hands the shader the stored values
    // unblended, and repeat wrapping lets coordinates past the edge wrap round.
    auto t = texture(name, fileName, TextureFormat::RGBA16F, TextureFiltering::NEAREST, TextureFiltering::NEAREST,
                     TextureWrapping::REPEAT, 0);
    t->width = layout.textureWidth();
    t->height = layout.textureHeight();
    return t;
}

}  // namespace

const Textures& Textures::instance() {
    static const Textures tables;
    return tables;
}

// `palettes` and `skies` list Day, Night, Sunrise, Sunset, the TimeOfDay order. For example,
// Sunset has ordinal 3, which picks texPaletteSunset and texSkySunset. These three containers are
// declared after the pointers, so they copy initialised members.
Textures::Textures()
    : texPaletteDay(palette("palette-day")),
      texPaletteNight(palette("palette-night")),
      texPaletteSunrise(palette("palette-sunrise")),
      texPaletteSunset(palette("palette-sunset")),
      texSkyDay(sky("sky-day")),
      texSkyNight(sky("sky-night")),
      texSkySunrise(sky("sky-sunrise")),
      texSkySunset(sky("sky-sunset")),
      texNoise(texture("blue-noise-16", "blue-noise-16", TextureFormat::ASTC, TextureFiltering::NEAREST,
                       TextureFiltering::NEAREST, TextureWrapping::REPEAT, 0)),
      texWater(texture("caustics1", "caustics1", TextureFormat::ASTC, TextureFiltering::LINEAR,
                       TextureFiltering::LINEAR_MIPMAP_LINEAR, TextureWrapping::REPEAT, 6)),
      texBird(animation("bird", "bird.rgba.fp16", Animations::instance().animationBird)),
      texPenguinIdle(animation("penguin-idle", "penguin/idle/animal.rgba.fp16",
                               Animations::instance().animationPenguinIdle)),
      texPenguinIdle2(animation("penguin-idle", "penguin/idle2/animal.rgba.fp16",
                                Animations::instance().animationPenguinIdle2)),
      texSealIdle(animation("seal-idle", "seal/idle/animal.rgba.fp16", Animations::instance().animationSealIdle)),
      texSealWalk(animation("seal-walk", "seal/walk/animal.rgba.fp16", Animations::instance().animationSealWalk)),
      textures{texPaletteDay, texPaletteNight, texPaletteSunrise, texPaletteSunset, texSkyDay,
               texSkyNight,   texSkySunrise,   texSkySunset,      texNoise,         texWater,
               texBird,       texPenguinIdle,  texPenguinIdle2,   texSealIdle,      texSealWalk},
      palettes{texPaletteDay, texPaletteNight, texPaletteSunrise, texPaletteSunset},
      skies{texSkyDay, texSkyNight, texSkySunrise, texSkySunset} {}

}  // namespace arctic
