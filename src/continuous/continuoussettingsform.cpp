/*
 * Builds a vertical column of named controls inside a host widget. Each control is created as a
 * child of the host and appended to one layout, so the order of the calls in setupUi is the order
 * on screen. Texts are set last, through the pointers setupUi has filled, so retranslateUi must
 * not run before it.
 */
#include "continuoussettingsform.h"

#include "tabletcombobox.h"
#include "tabletlabelbutton.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace Continuous {
namespace Internal {

namespace {

// The host widget owns the control; the layout only places it. The object name gives style sheets
// and findChild a handle.
template<typename Control> Control *addControl(QWidget *form, QVBoxLayout *layout, const char *name)
{
    auto *control = new Control(form);
    control->setObjectName(QString::fromLatin1(name));
    layout->addWidget(control);
    return control;
}

} // namespace

void Ui_ContinuousSettingsWidget::setupUi(QWidget *form)
{
    // A name the host already has is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("ContinuousSettingsWidget"));
    form->resize(162, 600);

    mainLayout = new QVBoxLayout(form);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(3);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    frequencyEdit = addControl<Profile::TabletNumEdit>(form, mainLayout, "frequencyEdit");
    offsetEdit = addControl<Profile::TabletNumEdit>(form, mainLayout, "offsetEdit");
    avgCountEdit = addControl<Profile::TabletNumEdit>(form, mainLayout, "avgCountEdit");
    gateEdit = addControl<Profile::TabletNumEdit>(form, mainLayout, "gateEdit");
    unitCombo = addControl<Profile::TabletComboBox>(form, mainLayout, "unitCombo");
    zeroBtn = addControl<Profile::TabletLabelButton>(form, mainLayout, "zeroBtn");
    relativeSwitch = addControl<Profile::TabletSwitchButton>(form, mainLayout, "relativeSwitch");
    setToRefBtn = addControl<QPushButton>(form, mainLayout, "setToRefBtn");
    calibrateBtn = addControl<Profile::TabletLabelButton>(form, mainLayout, "calibrateBtn");
    // Hidden until the owner of the form decides to show it; graphBtn starts the same way.
    calibrateBtn->hide();
    statisticsBtn = addControl<Profile::TabletSwitchButton>(form, mainLayout, "statisticsBtn");
    graphBtn = addControl<Profile::TabletLabelButton>(form, mainLayout, "graphBtn");
    graphBtn->hide();

    // The expanding spacer takes the spare height and keeps the controls at the top. Widgets
    // appended to the layout later land below it.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    mainLayout->addItem(verticalSpacer);

    retranslateUi(form);
}

// Can run again after a language change, since it only rewrites texts. The host argument is not
// needed.
void Ui_ContinuousSettingsWidget::retranslateUi(QWidget *)
{
    // Translations are looked up under this context, whatever object name the host has; changing
    // it detaches the existing translations.
    const char *context = "ContinuousSettingsWidget";
    frequencyEdit->setName(QCoreApplication::translate(context, "Frequency"));
    offsetEdit->setName(QCoreApplication::translate(context, "Level Offset"));
    avgCountEdit->setName(QCoreApplication::translate(context, "Window"));
    gateEdit->setName(QCoreApplication::translate(context, "Gate"));
    unitCombo->setName(QCoreApplication::translate(context, "Power Unit"));
    zeroBtn->setName(QCoreApplication::translate(context, "Zero"));
    relativeSwitch->setName(QCoreApplication::translate(context, "Relative"));
    setToRefBtn->setText(QCoreApplication::translate(context, "Set to Ref"));
    calibrateBtn->setName(QCoreApplication::translate(context, "Calibrate"));
    statisticsBtn->setName(QCoreApplication::translate(context, "Statistics"));
    graphBtn->setName(QCoreApplication::translate(context, "Graph"));
}

} // namespace Internal
} // namespace Continuous
