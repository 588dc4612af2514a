// Gaussian blur, kernel 2.
#include "GaussianBlurKernel.glsl"

#ifdef VERTEX_SHADER
void vertexShaderGaussianBlur2() { quadVertex(); }
#endif

#ifdef FRAGMENT_SHADER
void fragmentShaderGaussianBlur2() { fragColor = blurFragment(2); }
#endif
