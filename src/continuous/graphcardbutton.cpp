#include "graphcardbutton.h"

#include <QLabel>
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
}

QString GraphCardButton::valueText() const
{
    return m_valueLabel->text();
}

} // namespace Internal
} // namespace Continuous
