#pragma once

// A chooser of one text out of a list, drawn by its owner.

#include <QStringList>
#include <QWidget>

namespace Controls {

class ComboBox2 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString currentText READ currentText)
    Q_PROPERTY(int currentIndex READ currentIndex)

public:
    using QWidget::QWidget;

    QStringList items() const { return m_items; }
    // Replaces the options; the current index stays as it is.
    void setItems(const QStringList &items);
    void setCurrentIndex(int index);

    // The item at the current index, "" when the index lies outside the
    // list.
    QString currentText() const;
    int currentIndex() const { return m_currentIndex; }

signals:
    void currentIndexChanged(int index);
    void optionsChanged();

private:
    QStringList m_items;
    int m_currentIndex = -1;
};

} // namespace Controls
