/*
 * Stores the caption's alignment and asks for a repaint each time.
 */
#include "labelbutton.h"

void LabelButton::setLabelAlignment(Qt::Alignment alignment)
{
    m_labelAlignment = alignment;
    update();
}
