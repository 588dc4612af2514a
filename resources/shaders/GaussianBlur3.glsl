// Gaussian blur, kernel 3.
#include "GaussianBlurKernel.glsl"

#ifdef VERTEX_SHADER
void vertexShaderGaussianBlur3() { quadVertex(); }
#endif

#ifdef FRAGMENT_SHADER
void fragmentShaderGaussianBlur3() { fragColor = blurFragment(3); }
#endif
