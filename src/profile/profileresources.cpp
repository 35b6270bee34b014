#include "profileresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the resource set and cannot be used
// inside a namespace.
static void initProfileResourceSet()
{
    Q_INIT_RESOURCE(corvalis_profile);
}

namespace Profile {

void initResources()
{
    initProfileResourceSet();
}

} // namespace Profile
