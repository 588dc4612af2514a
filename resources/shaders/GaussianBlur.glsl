// Gaussian blur, kernel 5.
#include "GaussianBlurKernel.glsl"

#ifdef VERTEX_SHADER
void vertexShaderGaussianBlur() { quadVertex(); }
#endif

#ifdef FRAGMENT_SHADER
void fragmentShaderGaussianBlur() { fragColor = blurFragment(5); }
#endif
