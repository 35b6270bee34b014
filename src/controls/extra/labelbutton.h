#pragma once

// A push button that draws its caption like a label, aligned as asked.

#include <QPushButton>

class LabelButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment labelAlignment READ labelAlignment WRITE setLabelAlignment)

public:
    using QPushButton::QPushButton;

    Qt::Alignment labelAlignment() const { return m_labelAlignment; }
    void setLabelAlignment(Qt::Alignment alignment);

private:
    Qt::Alignment m_labelAlignment = Qt::AlignCenter;
};
