// Scenes of the touch-input widgets: the settings-column buttons in their
// states, the numeric keypad open on a number edit, and the combo box's
// inline pop-up.

#include "scenes.h"

#include "numkeyboard.h"
#include "profileresources.h"
#include "tabletcombobox.h"
#include "tabletlabelbutton.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

namespace {

// The names the settings column gives its widgets, in its own context.
QString columnText(const char *text)
{
    // The lookup happens on each call, so the text follows the translator installed when the scene
    // runs, not when it was registered. Without a matching translation Qt returns the source text.
    return QCoreApplication::translate("ContinuousSettingsWidget", text);
}

// A column of tablet widgets over the left of the main window, set up as the
// settings column sets them up.
struct TabletPanel
{
    // Builds eight widgets as children of one frame, gives them sample values and lays them out in
    // two columns. The frame floats over the central widget without joining its layout, hence the
    // explicit sizing, moving and raising at the end.
    explicit TabletPanel(QMainWindow *window)
    {
        panel = new QFrame(window->centralWidget());
        panel->setObjectName(QStringLiteral("screenshotTabletPanel"));
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setSpacing(8);

        frequency = new Profile::TabletNumEdit(panel);
        frequency->setObjectName(QStringLiteral("frequencyEdit"));
        frequency->setName(columnText("Frequency"));
        frequency->setUnits({"GHz", "MHz", "kHz", "Hz"});
        // Both ranges describe the same span: 1e-6 GHz and 0.001 MHz are each 1 kHz, and 40 GHz is
        // 40000 MHz. Change them together.
        frequency->setRange(QStringLiteral("GHz"), 1e-6, 40);
        frequency->setRange(QStringLiteral("MHz"), 0.001, 40000);
        frequency->setStepMode(1);
        // The unit is chosen before the value, so that 2.45 is set while GHz is current. The other
        // edits keep the same order.
        frequency->setUnit(QStringLiteral("GHz"));
        frequency->setValue(2.45);

        offset = new Profile::TabletNumEdit(panel);
        offset->setObjectName(QStringLiteral("offsetEdit"));
        offset->setName(columnText("Level Offset"));
        offset->setUnits({"dB"});
        offset->setDecimals(2);
        offset->setUnit(QStringLiteral("dB"));
        offset->setValue(-3.5);

        // The trailing underscore keeps this member apart from the constructor's window parameter.
        window_ = new Profile::TabletNumEdit(panel);
        window_->setObjectName(QStringLiteral("avgCountEdit"));
        window_->setName(columnText("Window"));
        window_->setUnits({"us", "ms", "s", "min"});
        window_->setUnit(QStringLiteral("ms"));
        window_->setValue(250);

        gate = new Profile::TabletNumEdit(panel);
        gate->setObjectName(QStringLiteral("gateEdit"));
        gate->setName(columnText("Gate"));
        gate->setUnits({"ms"});
        gate->setIntegerOnly(true);
        gate->setUnit(QStringLiteral("ms"));
        gate->setValue(5);

        unit = new Profile::TabletComboBox(panel);
        unit->setObjectName(QStringLiteral("unitCombo"));
        unit->setName(columnText("Power Unit"));
        unit->setItems({"dBm", "Watt"});
        unit->setCurrentText(QStringLiteral("dBm"));

        zero = new Profile::TabletLabelButton(panel);
        zero->setObjectName(QStringLiteral("zeroBtn"));
        zero->setName(columnText("Zero"));

        relative = new Profile::TabletSwitchButton(panel);
        relative->setObjectName(QStringLiteral("relativeSwitch"));
        relative->setName(columnText("Relative"));
        relative->setState(true);

        statistics = new Profile::TabletSwitchButton(panel);
        statistics->setObjectName(QStringLiteral("statisticsBtn"));
        statistics->setName(columnText("Statistics"));

        // List order is screen order, filled row by row: i / 2 is the row and i % 2 the column.
        // For example gate, at index 3, lands in row 1, column 1, and zero, at index 7, in row 3,
        // column 1.
        const QList<QPushButton *> buttons {frequency, offset,   window_,    gate,
                                            unit,      relative, statistics, zero};
        // The settings column's item size, the narrowest the names get.
        for (int i = 0; i < buttons.size(); ++i) {
            // With these sizes, the 8 pixel spacing and the 12 pixel margins, the grid needs 2 *
            // 130 + 8 + 24 = 292 by 4 * 75 + 3 * 8 + 24 = 348 pixels.
            buttons.at(i)->setFixedSize(130, 75);
            grid->addWidget(buttons.at(i), i / 2, i % 2);
        }
        panel->adjustSize();
        panel->move(20, 20);
        panel->show();
        panel->raise();
    }

    // The keypad is a shared instance that outlives the panel, so it is hidden before the edits it
    // may have been opened for are deleted.
    ~TabletPanel()
    {
        Profile::NumKeyboard::instance()->hide();
        delete panel;
    }

    // Turns null if the central widget deletes the frame first, in which case the delete in the
    // destructor does nothing.
    QPointer<QFrame> panel;
    // These widgets belong to the frame through Qt's parent link, so the plain pointers are valid
    // only while the frame lives and must not be deleted separately.
    Profile::TabletNumEdit *frequency;
    Profile::TabletNumEdit *offset;
    Profile::TabletNumEdit *window_;
    Profile::TabletNumEdit *gate;
    Profile::TabletComboBox *unit;
    Profile::TabletLabelButton *zero;
    Profile::TabletSwitchButton *relative;
    Profile::TabletSwitchButton *statistics;
};

// Clicks the keypad button with this object name, searching nested children as well. An unknown
// name is skipped silently, so a misspelt key shows up only in the picture.
void clickKey(const char *name)
{
    if (auto *key = Profile::NumKeyboard::instance()->findChild<QPushButton *>(name))
        key->click();
}

} // namespace

void addProfileScenes(SceneList &scenes)
{
    // Runs once at registration, ahead of any scene, because the scenes build their widgets later.
    Profile::initResources();

    scenes.append({QStringLiteral("tablet-widgets"), [](Shooter &shooter) {
                       // A local object: its destructor clears the panel and keypad away when the
                       // scene returns, after the picture is saved.
                       TabletPanel panel(shooter.mainWindow());
                       // One edit shown as open, to see the checked look.
                       panel.offset->setChecked(true);
                       shooter.settle();
                       shooter.saveMainWindowArea(QStringLiteral("tablet-widgets"));
                   }});

    scenes.append({QStringLiteral("num-keyboard"), [](Shooter &shooter) {
                       TabletPanel panel(shooter.mainWindow());
                       // This click must come before the key clicks, which go to the shared keypad
                       // and not to the edit.
                       panel.frequency->click();
                       clickKey("btn1");
                       clickKey("btn2");
                       clickKey("btnP");
                       clickKey("btn5");
                       shooter.settle();
                       // fail only records the problem; the picture is still saved and shows what
                       // was on screen instead.
                       if (!Profile::NumKeyboard::instance()->isVisible())
                           shooter.fail(QStringLiteral("the keypad did not open"));
                       shooter.saveMainWindowArea(QStringLiteral("num-keyboard"));
                   }});

    scenes.append({QStringLiteral("num-keyboard-one-unit"), [](Shooter &shooter) {
                       TabletPanel panel(shooter.mainWindow());
                       // This edit has a single unit, dB, where the frequency edit of the previous
                       // scene offers four.
                       panel.offset->click();
                       shooter.settle();
                       shooter.saveMainWindowArea(QStringLiteral("num-keyboard-one-unit"));
                   }});

    // A value without units: the keypad shows its confirm key.
    scenes.append({QStringLiteral("num-keyboard-confirm"), [](Shooter &shooter) {
                       TabletPanel panel(shooter.mainWindow());
                       // The panel gives this edit dB, so both the list and the current unit are
                       // cleared before the click opens the keypad.
                       panel.offset->setUnits({});
                       panel.offset->setUnit(QString());
                       panel.offset->click();
                       clickKey("btn4");
                       shooter.settle();
                       if (!Profile::NumKeyboard::instance()->isVisible())
                           shooter.fail(QStringLiteral("the keypad did not open"));
                       shooter.saveMainWindowArea(QStringLiteral("num-keyboard-confirm"));
                   }});

    scenes.append({QStringLiteral("combo-inline-popup"), [](Shooter &shooter) {
                       TabletPanel panel(shooter.mainWindow());
                       // Set before the click, so the combo box carries the property by the time
                       // it is asked to open.
                       panel.unit->setProperty("tabletComboBoxInlinePopup", true);
                       panel.unit->click();
                       shooter.settle();
                       if (!panel.unit->inlinePopup())
                           shooter.fail(QStringLiteral("the inline pop-up did not open"));
                       shooter.saveMainWindowArea(QStringLiteral("combo-inline-popup"));
                       // The panel's destructor hides only the keypad, so the combo box gets a
                       // second click here to put its pop-up away.
                       panel.unit->click();
                   }});
}
