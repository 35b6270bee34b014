#include "chartresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the resource set and cannot be used
// inside a namespace.
static void initChartResourceSet()
{
    Q_INIT_RESOURCE(corvalis_chart);
}

namespace Continuous {

void initChartResources()
{
    static const bool registered = [] {
        initChartResourceSet();
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace Continuous
