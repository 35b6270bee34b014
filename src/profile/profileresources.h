#pragma once

// The touch-input widgets' images are compiled into their static library,
// whose resource set the linker would drop unless something refers to it:
// the program calls this once at start-up, before the style sheet is applied.

namespace Profile {

void initResources();

} // namespace Profile
