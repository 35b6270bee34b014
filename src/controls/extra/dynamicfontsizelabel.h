#pragma once

// A label whose text size follows the room it is given.

#include <QLabel>

namespace Controls {
namespace Internal {

class DynamicFontSizeLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};

} // namespace Internal
} // namespace Controls
