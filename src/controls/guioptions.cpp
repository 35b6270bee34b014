/*
 * Creates the single options object on the first call of instance().
 */
#include "guioptions.h"

GuiOptions &GuiOptions::instance()
{
    static GuiOptions options;
    return options;
}
