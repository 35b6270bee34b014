/*
 * Builds the shared inside of a tablet button: a tight vertical layout with a name label and, if
 * asked for, a value label below it. Labels and layout are children of the button, which deletes
 * them; the returned struct only points at the labels.
 */
#include "tabletbuttonform.h"

#include "namelabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Profile {

namespace {

void addLabel(QLabel *label, QVBoxLayout *layout, const QString &name)
{
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // Presses and touches belong to the button underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
}

} // namespace

TabletButtonLabels buildTabletButtonForm(QPushButton *button, const QString &objectName,
                                         const QString &namePlaceholder,
                                         const QString &valuePlaceholder)
{
    if (button->objectName().isEmpty())
        button->setObjectName(objectName);
    button->setCheckable(true);
    button->resize(140, 90);

    auto *layout = new QVBoxLayout(button);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(3, 0, 3, 0);

    TabletButtonLabels labels;
    labels.name = new NameLabel(namePlaceholder, button);
    addLabel(labels.name, layout, QStringLiteral("nameLabel"));
    // Without a placeholder labels.value stays null, so a caller that passes an empty one must not
    // use it.
    if (!valuePlaceholder.isEmpty()) {
        labels.value = new QLabel(valuePlaceholder, button);
        addLabel(labels.value, layout, QStringLiteral("valueLabel"));
    }
    return labels;
}

} // namespace Profile
