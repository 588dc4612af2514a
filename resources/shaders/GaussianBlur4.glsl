// Gaussian blur, kernel 4.
#include "GaussianBlurKernel.glsl"

#ifdef VERTEX_SHADER
void vertexShaderGaussianBlur4() { quadVertex(); }
#endif

#ifdef FRAGMENT_SHADER
void fragmentShaderGaussianBlur4() { fragColor = blurFragment(4); }
#endif
