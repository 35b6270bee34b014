#pragma once

// The application's embedded images (":/App/Image/...").
//
// Linking the corvalis_resources target straight into an executable registers
// them before main() runs. Code that reaches them only through a static
// library must call initCorvalisResources() once instead; calling it again,
// or after the automatic registration, does no harm.
void initCorvalisResources();
