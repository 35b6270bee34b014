#pragma once

// The statistics chart's images are compiled into this static library, whose
// resource set the linker would drop unless something refers to it; the
// chart registers it when it is built.

namespace Continuous {

void initChartResources();

} // namespace Continuous
