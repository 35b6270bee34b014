#pragma once

// A touch button that chooses one text from a list, in a menu below it or,
// with the dynamic property "tabletComboBoxInlinePopup" set, in a pop-up laid
// over its window. Checked while the choice is open.

#include <QPointer>
#include <QPushButton>
#include <QStringList>

class QFrame;
class QLabel;

namespace Profile {

class NameLabel;

class TabletComboBox : public QPushButton
{
    Q_OBJECT
public:
    explicit TabletComboBox(QWidget *parent = nullptr);
    ~TabletComboBox() override;

    void setName(const QString &name);
    QString name() const;
    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    // No signal.
    void setCurrentText(const QString &text);
    QString currentText() const { return m_currentText; }

    // The open inline pop-up, or null.
    QFrame *inlinePopup() const { return m_inlinePopup; }

    // Where an inline pop-up of `popupSize` goes in a window of `windowSize`
    // for a combo box at `comboRect` (window coordinates): below, else above,
    // kept inside the right edge and never at a negative place.
    static QPoint inlinePopupPosition(const QRect &comboRect, const QSize &popupSize,
                                      const QSize &windowSize);

signals:
    // Emitted for every choice, also of the current text.
    void currentTextChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onClicked();
    void runMenu();
    bool openInlinePopup();
    void closeInlinePopup();
    void choose(const QString &text);
    bool isInsidePopupOrCombo(QObject *object) const;

    NameLabel *m_nameLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
    QStringList m_items;
    QString m_currentText;
    QPointer<QFrame> m_inlinePopup;
    // A touch that began on the inline pop-up, which takes it whole.
    bool m_popupTouch = false;
};

} // namespace Profile
