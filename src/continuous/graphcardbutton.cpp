/*
 * Stacks two labels on a push button and keeps the lower one readable. Setting the value text and
 * resizing the button both end in the same fitting step, which measures the text at the style
 * sheet's size and, when it overflows the width between the layout margins, gives the label a
 * smaller font of its own. The size is worked out afresh each time, so a shorter text or a wider
 * card gets the full size back.
 */
#include "graphcardbutton.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace Continuous {
namespace Internal {

namespace {

QLabel *newCardLabel(QWidget *card, const char *name, const QString &text)
{
    auto *label = new QLabel(text, card);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    // Presses belong to the card underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

GraphCardButton::GraphCardButton(const QString &title, QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("graphCardBtn"));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(135, 65);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addStretch();
    m_nameLabel = newCardLabel(this, "graphCardName", title);
    layout->addWidget(m_nameLabel);
    m_valueLabel = newCardLabel(this, "graphCardValue", QString());
    layout->addWidget(m_valueLabel);
    layout->addStretch();
}

QString GraphCardButton::title() const
{
    return m_nameLabel->text();
}

void GraphCardButton::setValueText(const QString &text)
{
    m_valueLabel->setText(text);
    fitValueText();
}

void GraphCardButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fitValueText();
}

void GraphCardButton::fitValueText()
{
    // The label's own sheet wins over the application's, for the size only.
    if (!m_valueLabel->styleSheet().isEmpty())
        m_valueLabel->setStyleSheet(QString());
    // Applies the sheet's font now that the label's own sheet is cleared; otherwise the size read
    // below could be the one already reduced.
    m_valueLabel->ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    const QString text = m_valueLabel->text();
    QFont font = m_valueLabel->font();
    const qreal sheetSize = font.pointSizeF();
    if (room <= 0 || text.isEmpty() || sheetSize <= 0)
        return;
    constexpr qreal smallest = 7.0;
    // Goes down in half points to the first size that fits, so 12 becomes 11.5, then 11; at 7 it
    // stops, even if the text is still too wide.
    while (font.pointSizeF() > smallest && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font.pointSizeF() < sheetSize) {
        m_valueLabel->setStyleSheet(
            QStringLiteral("font-size: %1pt;").arg(font.pointSizeF(), 0, 'f', 1));
    }
}

QString GraphCardButton::valueText() const
{
    return m_valueLabel->text();
}

} // namespace Internal
} // namespace Continuous
