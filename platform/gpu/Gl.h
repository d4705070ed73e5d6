#pragma once
// OpenGL 4.3 core entry points, resolved by the system's GL dispatch library
// (libOpenGL) against the context current on the calling thread.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
