#include "tabletbuttonform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Profile {

namespace {

QLabel *addLabel(QPushButton *button, QVBoxLayout *layout, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, button);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // Presses and touches belong to the button underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    return label;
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
    labels.name = addLabel(button, layout, QStringLiteral("nameLabel"), namePlaceholder);
    if (!valuePlaceholder.isEmpty())
        labels.value = addLabel(button, layout, QStringLiteral("valueLabel"), valuePlaceholder);
    return labels;
}

} // namespace Profile
