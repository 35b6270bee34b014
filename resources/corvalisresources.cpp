#include "corvalisresources.h"

#include <QtGlobal>

void initCorvalisResources()
{
    // The macro declares the registration function, so it must be expanded
    // outside any namespace.
    Q_INIT_RESOURCE(corvalis);
}
