#pragma once

// The settings column's form as a designer would lay it out: the column of
// touch controls in layout order, with a spacer below them. The column adds
// its paging buttons after setupUi.

class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace Profile {
class TabletComboBox;
class TabletLabelButton;
class TabletNumEdit;
class TabletSwitchButton;
} // namespace Profile

namespace Continuous {
namespace Internal {

struct Ui_ContinuousSettingsWidget
{
    QVBoxLayout *mainLayout = nullptr;
    Profile::TabletNumEdit *frequencyEdit = nullptr;
    Profile::TabletNumEdit *offsetEdit = nullptr;
    Profile::TabletNumEdit *avgCountEdit = nullptr;
    Profile::TabletNumEdit *gateEdit = nullptr;
    Profile::TabletComboBox *unitCombo = nullptr;
    Profile::TabletLabelButton *zeroBtn = nullptr;
    Profile::TabletSwitchButton *relativeSwitch = nullptr;
    QPushButton *setToRefBtn = nullptr;
    Profile::TabletLabelButton *calibrateBtn = nullptr;
    Profile::TabletSwitchButton *statisticsBtn = nullptr;
    Profile::TabletLabelButton *graphBtn = nullptr;
    QSpacerItem *verticalSpacer = nullptr;

    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);
};

} // namespace Internal
} // namespace Continuous
