#pragma once

// The name shown on a touch widget or over the keypad. A name too wide for
// the label (a long translation) wraps onto further lines up to a limit and
// is cut beyond that, the whole name then being the tooltip of the widget
// that takes the pointer: the label's button when the label lets presses
// through, else the label itself. The label never widens its widget.
//
// On a button the name keeps the same gap to the card the button draws,
// wherever the button stands and however wide its owner makes the label: the
// card is what the eye measures the name against.

#include <QLabel>
#include <QString>

namespace Profile {

class NameLabel : public QLabel
{
    Q_OBJECT
public:
    explicit NameLabel(const QString &name, QWidget *parent, int maxLines = 2);

    void setName(const QString &name);
    QString name() const { return m_name; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();
    // The width a line of the name may take.
    int room() const;
    QWidget *toolTipHolder();

    QString m_name;
    int m_maxLines;
    bool m_ownsToolTip = false;
};

} // namespace Profile
