/*
 * Edits a number between a minus and a plus button. Typing and stepping both read the value from
 * the field's text and emit valueChanged.
 */
#include "profilenumedit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace Profile {

NumEdit::NumEdit(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *down = new QPushButton(QStringLiteral("-"), this);
    down->setObjectName(QStringLiteral("stepDownButton"));
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setObjectName(QStringLiteral("valueEdit"));
    auto *up = new QPushButton(QStringLiteral("+"), this);
    up->setObjectName(QStringLiteral("stepUpButton"));
    layout->addWidget(down);
    layout->addWidget(m_valueEdit, 1);
    layout->addWidget(up);
    // textEdited follows typing but not setText, so a step announces its value once, from step()
    // itself.
    connect(m_valueEdit, &QLineEdit::textEdited, this, &NumEdit::onTextEdited);
    connect(down, &QPushButton::clicked, this, &NumEdit::onStepDown);
    connect(up, &QPushButton::clicked, this, &NumEdit::onStepUp);
}

void NumEdit::onTextEdited()
{
    emit valueChanged(m_valueEdit->text().toDouble());
}

void NumEdit::onStepUp()
{
    step(m_step);
}

void NumEdit::onStepDown()
{
    step(-m_step);
}

void NumEdit::step(double delta)
{
    // Empty or unreadable text converts to 0, so a step from there gives the step itself: with a
    // delta of 1 the field shows 1.
    const double value = m_valueEdit->text().toDouble() + delta;
    m_valueEdit->setText(QString::number(value, 'g', 6));
    emit valueChanged(value);
}

} // namespace Profile
