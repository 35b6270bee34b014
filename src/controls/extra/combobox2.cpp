/*
 * Keeps options and index independently and signals only real changes; the index is checked
 * against the list when the text is read, not when it is set.
 */
#include "combobox2.h"

namespace Controls {

void ComboBox2::setItems(const QStringList &items)
{
    if (items == m_items)
        return;
    m_items = items;
    emit optionsChanged();
}

void ComboBox2::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged(index);
}

QString ComboBox2::currentText() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_items.size())
        return QString();
    return m_items.at(m_currentIndex);
}

} // namespace Controls
