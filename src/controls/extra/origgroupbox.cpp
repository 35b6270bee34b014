/*
 * Builds a label in a vertical layout and keeps the title in that label alone, so title() reads
 * back the text that setTitle() wrote.
 */
#include "origgroupbox.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Controls {

OrigGroupBox::OrigGroupBox(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    layout->addWidget(m_titleLabel);
}

QString OrigGroupBox::title() const
{
    return m_titleLabel->text();
}

void OrigGroupBox::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

} // namespace Controls
