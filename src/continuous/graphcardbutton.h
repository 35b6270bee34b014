#pragma once

// One card of the graph settings dialog: a large button with the card's name
// above its current value, which is set smaller when it is too wide for the
// card (long translations).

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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A value too wide for the card at the sheet's size is set smaller.
    void fitValueText();

    QLabel *m_nameLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
};

} // namespace Internal
} // namespace Continuous
