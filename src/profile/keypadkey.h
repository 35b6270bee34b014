#pragma once

// A key of the numeric keypad. Keys share their row and column evenly, so a
// key never widens its column for its text; a text too wide for the key (a
// long word of a translation) is set smaller, down to a floor, and cut
// beyond that with the whole text as the key's tooltip.

#include <QPushButton>
#include <QString>

namespace Profile {

class KeypadKey : public QPushButton
{
    Q_OBJECT
public:
    KeypadKey(const QString &text, QWidget *parent);

    // The whole text; text() is what the key shows of it.
    void setKeyText(const QString &text);
    QString keyText() const { return m_keyText; }

    // The key's own style sheet, kept when the text is set smaller.
    void setKeyStyleSheet(const QString &sheet);

    // The smallest size, in points, a text is set in before it is cut.
    static constexpr qreal minimumPointSize = 8.0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitText();
    int textRoom() const;

    QString m_keyText;
    QString m_keySheet;
    bool m_fitting = false;
};

} // namespace Profile
