#pragma once

// The program draws every window with Qt's raster engine and uses no OpenGL.
// On X11 Qt's xcb platform still loads the system's OpenGL as it makes the
// first window (with Mesa's software renderer, some 45 MB resident and a
// later window); this keeps it from doing so.

namespace Platform {

// Sets QT_XCB_GL_INTEGRATION to "none" unless the environment already sets
// it, which the user may do to choose an integration. Only the xcb platform
// reads it; it must be set before the application object is created.
void avoidOpenGlOnXcb();

} // namespace Platform
