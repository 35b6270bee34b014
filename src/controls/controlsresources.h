#pragma once

// The toolkit's images are compiled into its static library, whose resource
// set the linker would drop unless something refers to it: the program calls
// this once at start-up, before the first toolkit widget is built.

namespace Controls {

void initResources();

} // namespace Controls
