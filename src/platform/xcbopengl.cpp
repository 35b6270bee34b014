/*
 * Fills in one environment variable; a value already present, even empty, stays.
 */
#include "xcbopengl.h"

#include <QByteArray>

namespace Platform {

void avoidOpenGlOnXcb()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));
}

} // namespace Platform
