#include "keypadkey.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

namespace Profile {

namespace {

// Clear space kept between a text and the key's edges.
constexpr int textGap = 3;

} // namespace

KeypadKey::KeypadKey(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_keyText(text)
{
    setFocusPolicy(Qt::NoFocus);
    // The text's width must not widen the key's column; the height still
    // follows the keypad's rows.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
}

void KeypadKey::setKeyText(const QString &text)
{
    m_keyText = text;
    fitText();
}

void KeypadKey::setKeyStyleSheet(const QString &sheet)
{
    m_keySheet = sheet;
    setStyleSheet(sheet);
    fitText();
}

void KeypadKey::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fitText();
}

int KeypadKey::textRoom() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    return contents.width() - 2 * textGap;
}

void KeypadKey::fitText()
{
    // Setting a style sheet polishes the key again, which may resize it.
    if (m_fitting)
        return;
    m_fitting = true;

    // The size the theme gives first; only a text too wide for it is set
    // smaller, in the key's own sheet, which wins over the theme's.
    if (styleSheet() != m_keySheet)
        setStyleSheet(m_keySheet);
    const int room = textRoom();
    QString shown = m_keyText;
    if (room > 0 && fontMetrics().horizontalAdvance(m_keyText) > room) {
        QFont smaller = font();
        const bool inPoints = smaller.pointSizeF() > 0;
        qreal size = inPoints ? smaller.pointSizeF() : smaller.pixelSize() * 0.75;
        while (size > minimumPointSize) {
            size = qMax(minimumPointSize, size - 0.5);
            smaller.setPointSizeF(size);
            if (QFontMetrics(smaller).horizontalAdvance(m_keyText) <= room)
                break;
        }
        setStyleSheet(m_keySheet + QStringLiteral("\nQPushButton { font-size: %1pt; }").arg(size));
        shown = fontMetrics().elidedText(m_keyText, Qt::ElideRight, room);
    }
    setText(shown);
    setToolTip(shown == m_keyText ? QString() : m_keyText);
    m_fitting = false;
}

} // namespace Profile
