#pragma once

// A combo box that announces changes of its option list.

#include <QComboBox>

namespace Controls {

class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

signals:
    void optionsChanged();
};

} // namespace Controls
