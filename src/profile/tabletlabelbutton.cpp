/*
 * A click checks the button, because the shared form makes it checkable, and the constructor's own
 * slot unchecks it at once.
 */
#include "tabletlabelbutton.h"

#include "namelabel.h"
#include "tabletbuttonform.h"

#include <QCoreApplication>
#include <QLabel>

namespace Profile {

TabletLabelButton::TabletLabelButton(QWidget *parent)
    : QPushButton(parent)
{
    // The empty value placeholder leaves out the value label, so only the name pointer is kept.
    m_nameLabel = buildTabletButtonForm(this, QStringLiteral("TabletLabelButton"),
                                        QCoreApplication::translate("TabletLabelButton", "Action"),
                                        QString())
                      .name;
    // Connected first, so the button is unchecked before any user slot runs.
    connect(this, &QPushButton::clicked, this, [this] { setChecked(false); });
}

void TabletLabelButton::setName(const QString &name)
{
    m_nameLabel->setName(name);
}

QString TabletLabelButton::name() const
{
    return m_nameLabel->name();
}

} // namespace Profile
