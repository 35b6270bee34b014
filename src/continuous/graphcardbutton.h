#pragma once

// One card of the graph settings dialog: a large button with the card's name
// above its current value.

#include <QPushButton>
#include <QString>

class QLabel;

namespace Continuous {
namespace Internal {

class GraphCardButton : public QPushButton
{
    Q_OBJECT

public:
    GraphCardButton(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void setValueText(const QString &text);
    QString valueText() const;

private:
    QLabel *m_nameLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
};

} // namespace Internal
} // namespace Continuous
