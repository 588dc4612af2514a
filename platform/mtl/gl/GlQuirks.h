#pragma once
// The drivers' and libraries' quirks the gl backend works around, in one list; each use site
// names its entry ("quirk: ..."). Internal to the gl backend.
// - Statistics queries: Mesa's glCreateQueries refuses the pipeline-statistics targets, so those
//   queries are generated with glGenQueries (GlDevice::query).
// - No ASTC: most desktop drivers lack GL_KHR_texture_compression_astc_ldr (llvmpipe has it);
//   ASTC is then decoded to RGBA8 on the CPU, one warning per device (GlTexture, AstcDecoder;
//   VELTORA_MTL_NO_ASTC=1 forces it).
// - Missing libEGL: libepoxy aborts when a call needs a library that is not there, so libEGL is
//   opened first and its absence is a failed device (GlContext).
// - Driver lifetime: the EGL display is never terminated and the driver never unloaded, since
//   terminating would destroy other devices' contexts and unloading leaves the driver's
//   allocations unattributable to leak checkers (GlContext).
// - Compiler positions: Mesa gives some errors (an undeclared name) the including file's
//   source-string number with the included file's line; the log names what the driver says
//   (ShaderIncludes' nameSourceFiles).
// - Memoryless targets: GL has no tile memory, so memoryless textures are renderbuffers whose
//   storage the device lets go when a view pauses (GlTexture::releaseStorage).
// - Retained storage: Mesa keeps the surfaces of the framebuffer it drew to last until it draws
//   to another, and llvmpipe what a finished pass read (a resolve's source) until later passes
//   have finished, so storage let go after the last frame would stay allocated: the release ends
//   with three finished clears of a 1x1 framebuffer of the device's own (GlDevice::parkFramebuffer).
//   A multisample target last read by a presentation straight to the screen stays allocated too
//   unless a resolve from it is done before it goes: the resolve held from it is done, and the
//   drawable given storage for it only then lets it go at once (GlDevice::releaseMemorylessStorage).
// - Software storage: a software rasteriser's textures are blocks of the C library's heap, which
//   keeps blocks freed below others as its own: after a release the heap's free pages are given
//   back to the system (malloc_trim, with the GNU C library).
