/*
 * Joins two checkable buttons into one switch: a click on either goes through setChecked, which
 * writes both states and then emits toggled.
 */
#include "origswitchbutton.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace Controls {

OrigSwitchButton::OrigSwitchButton(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_left = new QPushButton(this);
    m_left->setObjectName(QStringLiteral("leftButton"));
    m_left->setCheckable(true);
    m_right = new QPushButton(this);
    m_right->setObjectName(QStringLiteral("rightButton"));
    m_right->setCheckable(true);
    // Matches m_checked, which starts as false; no signal is sent for this state.
    m_right->setChecked(true);
    layout->addWidget(m_left);
    layout->addWidget(m_right);
    // A checkable button has already flipped itself when clicked arrives. Clicking the checked one
    // would leave both off, and setChecked turns it on again.
    connect(m_left, &QPushButton::clicked, this, [this] { setChecked(true); });
    connect(m_right, &QPushButton::clicked, this, [this] { setChecked(false); });
}

bool OrigSwitchButton::isChecked() const
{
    return m_left->isChecked();
}

void OrigSwitchButton::setChecked(bool checked)
{
    // Setting the state in code emits no clicked, so these calls do not lead back here.
    m_left->setChecked(checked);
    m_right->setChecked(!checked);
    m_checked = checked;
    emit toggled(m_checked);
}

QString OrigSwitchButton::leftText() const
{
    return m_left->text();
}

void OrigSwitchButton::setLeftText(const QString &text)
{
    m_left->setText(text);
}

QString OrigSwitchButton::rightText() const
{
    return m_right->text();
}

void OrigSwitchButton::setRightText(const QString &text)
{
    m_right->setText(text);
}

} // namespace Controls
