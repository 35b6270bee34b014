#include "controlsresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the resource set and cannot be used
// inside a namespace.
static void initControlsResourceSet()
{
    Q_INIT_RESOURCE(corvalis_controls);
}

namespace Controls {

void initResources()
{
    initControlsResourceSet();
}

} // namespace Controls
