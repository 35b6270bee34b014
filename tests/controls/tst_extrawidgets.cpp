// The further widgets of the toolkit: their meta-objects as the program
// declares them, and the rules their operations follow, as tables.

#include "extra/attitudeindicator.h"
#include "extra/combobox.h"
#include "extra/combobox2.h"
#include "extra/constraintlistedit.h"
#include "extra/dynamicfontsizelabel.h"
#include "extra/enum.h"
#include "extra/filedialog.h"
#include "extra/filedialogprivate.h"
#include "extra/floatingdialog.h"
#include "extra/frequencyedit.h"
#include "extra/headingindicator.h"
#include "extra/infobutton.h"
#include "extra/labelbutton.h"
#include "extra/origgroupbox.h"
#include "extra/origswitchbutton.h"
#include "extra/profilecheckbox.h"
#include "extra/profilecombobox.h"
#include "extra/profilelineedit.h"
#include "extra/profilenumedit.h"
#include "extra/profileswitchbutton.h"
#include "extra/rangeedit.h"
#include "extra/resourcetable.h"
#include "extra/rollingcalendar.h"
#include "extra/rollingsection.h"
#include "extra/spsedit.h"
#include "extra/stepcombobox.h"
#include "extra/timeedit.h"
#include "extra/voltageedit.h"
#include "extra/wheelbutton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Controls;

// QVariant has to know this pointer type before it can fill a test data column or be read back by
// QFETCH. The macro must stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(const QMetaObject *)

namespace {

// The signals, slots and properties a class declares itself, in order.
QStringList ownMethods(const QMetaObject *meta)
{
    QStringList methods;
    // Indexes below methodOffset() belong to the base classes, so starting there leaves the
    // inherited members out. Starting at 0 would list QObject's destroyed() and deleteLater() for
    // each class as well.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // There are two labels: whatever is not a signal is written as a slot, so an invokable
        // plain method would also show up as "slot ...".
        const char *kind = method.methodType() == QMetaMethod::Signal ? "signal " : "slot ";
        // methodSignature() gives the normalized form, without spaces or parameter names. Expected
        // strings must be written the same way, as in "setPitchAndRoll(double,double)".
        methods << QLatin1String(kind) + QString::fromLatin1(method.methodSignature());
    }
    return methods;
}

QStringList ownProperties(const QMetaObject *meta)
{
    QStringList properties;
    // The same offset rule as in ownMethods(): a StepComboBox row can expect an empty list
    // although QWidget brings dozens of properties.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A property without a setter gets the suffix, giving "int currentIndex (read only)"
        // against "int currentValue". Adding or dropping a WRITE accessor therefore changes the
        // string and fails the row.
        properties << QStringLiteral("%1 %2%3").arg(
            QLatin1String(property.typeName()), QLatin1String(property.name()),
            property.isWritable() ? QString() : QStringLiteral(" (read only)"));
    }
    return properties;
}

QStringList ownEnums(const QMetaObject *meta)
{
    QStringList enums;
    // Enumerators count as own only if the class registers them with the meta-object. A plain C++
    // enum stays invisible here.
    for (int i = meta->enumeratorOffset(); i < meta->enumeratorCount(); ++i) {
        const QMetaEnum e = meta->enumerator(i);
        QStringList keys;
        // Keys are joined in declaration order and without their values, as in "StepMode {Linear
        // Step125}". Reordering the keys breaks the row; renumbering them in place does not.
        for (int k = 0; k < e.keyCount(); ++k)
            keys << QLatin1String(e.key(k));
        enums << QLatin1String(e.name()) + QStringLiteral(" {") + keys.join(QLatin1Char(' '))
                + QLatin1Char('}');
    }
    return enums;
}

// A range edit whose limits live elsewhere: the properties must find them.
class OffsetRangeEdit : public RangeEdit
{
public:
    // The getter and setter shift by one in opposite directions: setMin(3.0) stores 4.0 and min()
    // gives back 3.0. The base class's own minimum is never written, which lets a test tell the
    // two apart.
    double min() const override { return m_low - 1.0; }
    void setMin(double min) override { m_low = min + 1.0; }

private:
    // Holds the minimum plus one, so an object nobody has written to reports a min() of -1.0.
    double m_low = 0.0;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data is not a test itself: it fills the table for the slot of the same name,
// which then runs once per row. Each test builds its own widgets, so no state passes from one to
// the next.
class TestExtraWidgets : public QObject
{
    Q_OBJECT

private slots:
    void metaObjects_data();
    void metaObjects();
    void step125_data();
    void step125();
    void stepComboBoxSteps_data();
    void stepComboBoxSteps();
    void stepComboBoxTypedValue();
    void stepComboBoxUnitTakesItsRange();
    void daysInMonth_data();
    void daysInMonth();
    void calendarOffersTheDaysOfTheMonth();
    void attitude_data();
    void attitude();
    void heading_data();
    void heading();
    void rollingSectionKeepsItsRange();
    void switchButtonAnnouncesEveryWrite();
    void propertiesReadAndWriteTheirParts();
    void numEditSteps_data();
    void numEditSteps();
};

// Each row pins one class's reflected interface: its full name, direct base, and own methods,
// properties and enums. Code that connects by signature or sets properties by name depends on
// these strings, so a failing row means such users may break too.
void TestExtraWidgets::metaObjects_data()
{
    // The order of the columns is the order in which a row streams its values, and the types must
    // match. The name and base columns take plain literals because Qt Test turns const char * into
    // QString.
    QTest::addColumn<const QMetaObject *>("meta");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<QStringList>("enums");
    const QStringList none;
    // Shared by the four edits that report the wheel as well as editing: FrequencyEdit, SPSEdit,
    // TimeEdit and VoltageEdit. Changing it changes what all four must declare.
    const QStringList wheelEdit = {"signal sigWheelChanged()", "signal editChanged()"};

    QTest::newRow("AttitudeIndicator")
        << &AttitudeIndicator::staticMetaObject << "Controls::AttitudeIndicator"
        << "QWidget" << QStringList {"slot setPitchAndRoll(double,double)"} << none << none;
    QTest::newRow("ComboBox") << &Controls::ComboBox::staticMetaObject << "Controls::ComboBox"
                              << "QComboBox" << QStringList {"signal optionsChanged()"} << none
                              << none;
    // Despite the likeness in name to ComboBox, this one is a plain QWidget. It has none of
    // QComboBox's interface, so it must declare currentText and currentIndex itself, both without
    // a setter.
    QTest::newRow("ComboBox2")
        << &ComboBox2::staticMetaObject << "Controls::ComboBox2"
        << "QWidget" << QStringList {"signal currentIndexChanged(int)", "signal optionsChanged()"}
        << QStringList {"QString currentText (read only)", "int currentIndex (read only)"} << none;
    QTest::newRow("ConstraintListEdit")
        << &ConstraintListEdit::staticMetaObject << "Controls::ConstraintListEdit"
        << "QLineEdit" << QStringList {"signal editChanged()"} << none << none;
    // The key order counts, since ownEnums() joins the keys into one string. The adjacent literals
    // are concatenated, so the space at the end of each piece is needed to keep two keys apart.
    QTest::newRow("Enum") << &Enum::staticMetaObject << "Controls::Enum"
                          << "QObject" << none << none
                          << QStringList {"DataType {YEAR MONTH DAY HOUR MINUTE SECOND}",
                                          "DateTimeBoundary {YEARUP YEARDOWN MONTHUP MONTHDOWN "
                                          "DAYUP DAYUPDOWNOf31 DAYUPDOWNOf30 DAYUPDOWNOf29 "
                                          "DAYUPDOWNOf28 HOURUP HOURDOWN MINUTEUP MINUTEDOWN "
                                          "SECONDUP SECONDDOWN}"};
    QTest::newRow("FileDialog") << &FileDialog::staticMetaObject << "Controls::FileDialog"
                                << "Controls::Dialog"
                                << QStringList {"slot accept()", "slot reject()"} << none << none;
    QTest::newRow("FileDialogPrivate")
        << &Internal::FileDialogPrivate::staticMetaObject << "Controls::Internal::FileDialogPrivate"
        << "QFileDialog" << none << none << none;
    QTest::newRow("FloatingDialog")
        << &FloatingDialog::staticMetaObject << "Controls::FloatingDialog"
        << "Controls::Dialog" << none << none << none;
    QTest::newRow("FrequencyEdit") << &FrequencyEdit::staticMetaObject << "Controls::FrequencyEdit"
                                   << "QLineEdit" << wheelEdit << none << none;
    QTest::newRow("SPSEdit") << &SPSEdit::staticMetaObject << "Controls::SPSEdit"
                             << "QLineEdit" << wheelEdit << none << none;
    QTest::newRow("TimeEdit") << &Controls::TimeEdit::staticMetaObject << "Controls::TimeEdit"
                              << "QLineEdit" << wheelEdit << none << none;
    QTest::newRow("VoltageEdit") << &VoltageEdit::staticMetaObject << "Controls::VoltageEdit"
                                 << "QLineEdit" << wheelEdit << none << none;
    QTest::newRow("HeadingIndicator")
        << &HeadingIndicator::staticMetaObject << "Controls::HeadingIndicator"
        << "QWidget" << QStringList {"slot setHeading(double)"} << none << none;
    QTest::newRow("DynamicFontSizeLabel") << &Internal::DynamicFontSizeLabel::staticMetaObject
                                          << "Controls::Internal::DynamicFontSizeLabel"
                                          << "QLabel" << none << none << none;
    QTest::newRow("OrigGroupBox") << &OrigGroupBox::staticMetaObject << "Controls::OrigGroupBox"
                                  << "QWidget" << QStringList {"signal expandChanged(bool)"}
                                  << QStringList {"QString title"} << none;
    QTest::newRow("OrigSwitchButton")
        << &OrigSwitchButton::staticMetaObject << "Controls::OrigSwitchButton"
        << "QWidget" << QStringList {"signal toggled(bool)"}
        << QStringList {"bool checked", "QString leftText", "QString rightText"} << none;
    QTest::newRow("RangeEdit") << &RangeEdit::staticMetaObject << "Controls::RangeEdit"
                               << "QLineEdit" << QStringList {"signal editChanged()"}
                               << QStringList {"double min", "double max"} << none;
    // CurrentValueChanged(int) is a slot here, while RollingSection in the next row has a signal
    // of the same name and signature. Swapping the kind in either class fails its row.
    QTest::newRow("RollingCalendar")
        << &RollingCalendar::staticMetaObject << "Controls::RollingCalendar"
        << "QWidget" << QStringList {"slot CurrentValueChanged(int)"} << none << none;
    QTest::newRow("RollingSection")
        << &RollingSection::staticMetaObject << "Controls::RollingSection"
        << "QWidget" << QStringList {"signal CurrentValueChanged(int)", "slot setCurrentValue(int)"}
        << QStringList {"int posYShifting", "int currentValue"} << none;
    // moc numbers signals before slots whatever their order in the header, so the two signals come
    // first here. Within each kind the declaration order holds.
    QTest::newRow("StepComboBox") << &StepComboBox::staticMetaObject << "Controls::StepComboBox"
                                  << "QWidget" << QStringList {"signal valueChanged(double)",
                                                               "signal unitChanged(QString)",
                                                               "slot onValueChanged()",
                                                               "slot onUnitChanged()",
                                                               "slot onIncrement()",
                                                               "slot onDecrement()"}
                                  << none << QStringList {"StepMode {Linear Step125}"};
    QTest::newRow("WheelButton") << &WheelButton::staticMetaObject << "Controls::WheelButton"
                                 << "QPushButton" << QStringList {"signal deltaChanged(int)"}
                                 << none << none;
    // The expected name carries no namespace, unlike the rows above. Moving the class into one
    // would change className() and fail the row.
    QTest::newRow("LabelButton") << &LabelButton::staticMetaObject << "LabelButton"
                                 << "QPushButton" << none
                                 << QStringList {"Qt::Alignment labelAlignment"} << none;
    QTest::newRow("InfoButton") << &InfoButton::staticMetaObject << "InfoButton"
                                << "QPushButton" << none << none << none;
    QTest::newRow("ResourceTable")
        << &Utils::ResourceTable::staticMetaObject << "Utils::ResourceTable"
        << "QObject" << QStringList {"signal resourceChanged()"} << none << none;
    QTest::newRow("Profile::NumEdit")
        << &Profile::NumEdit::staticMetaObject << "Profile::NumEdit"
        << "QWidget"
        << QStringList {"signal valueChanged(double)", "slot onTextEdited()", "slot onStepUp()",
                        "slot onStepDown()"}
        << none << none;
    QTest::newRow("Profile::LineEdit")
        << &Profile::LineEdit::staticMetaObject << "Profile::LineEdit"
        << "QLineEdit" << none << none << none;
    QTest::newRow("Profile::CheckBox")
        << &Profile::CheckBox::staticMetaObject << "Profile::CheckBox"
        << "QCheckBox" << none << none << none;
    QTest::newRow("Profile::ComboBox")
        << &Profile::ComboBox::staticMetaObject << "Profile::ComboBox"
        << "QComboBox" << none << none << none;
    QTest::newRow("Profile::SwitchButton")
        << &Profile::SwitchButton::staticMetaObject << "Profile::SwitchButton"
        << "QWidget" << none << none << none;
}

void TestExtraWidgets::metaObjects()
{
    QFETCH(const QMetaObject *, meta);
    QFETCH(QString, name);
    QFETCH(QString, base);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, properties);
    QFETCH(QStringList, enums);
    // This also catches a missing Q_OBJECT: staticMetaObject would then be the inherited one, and
    // className() would give the name of the base.
    QCOMPARE(QString::fromLatin1(meta->className()), name);
    // superClass() is the nearest base with a meta-object of its own, so a base in between without
    // Q_OBJECT would be skipped over here.
    QCOMPARE(QString::fromLatin1(meta->superClass()->className()), base);
    QCOMPARE(ownMethods(meta), methods);
    QCOMPARE(ownProperties(meta), properties);
    QCOMPARE(ownEnums(meta), enums);
}

// The ladder runs 1, 2, 5 and repeats in each decade. The rows cover values on it, values between
// two rungs, fractions, zero and the mirrored negative side.
void TestExtraWidgets::step125_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("up");
    QTest::addColumn<double>("down");
    QTest::newRow("1") << 1.0 << 2.0 << 0.5;
    QTest::newRow("2") << 2.0 << 5.0 << 1.0;
    QTest::newRow("5") << 5.0 << 10.0 << 2.0;
    QTest::newRow("10") << 10.0 << 20.0 << 5.0;
    // A value off the ladder moves to the neighbouring rung on the side asked for: 3 goes up to 5
    // or down to 2, not to a multiple of itself.
    QTest::newRow("3") << 3.0 << 5.0 << 2.0;
    QTest::newRow("7") << 7.0 << 10.0 << 5.0;
    QTest::newRow("0.3") << 0.3 << 0.5 << 0.2;
    QTest::newRow("0.1") << 0.1 << 0.2 << 0.05;
    // Zero belongs to no decade, so a step from it lands on 1 or -1.
    QTest::newRow("zero") << 0.0 << 1.0 << -1.0;
    // A tiny remainder such as rounding leaves behind is treated as zero. Taken as an ordinary
    // value, 1e-13 would step to 2e-13 and the user would need many clicks to get anywhere.
    QTest::newRow("almost zero") << 1e-13 << 1.0 << -1.0;
    // A step up raises a negative value too: towards zero.
    QTest::newRow("-3") << -3.0 << -2.0 << -5.0;
    // On the negative side, up makes the magnitude smaller: -1 goes to -0.5, crossing into the
    // next lower decade, and down goes to -2.
    QTest::newRow("-1") << -1.0 << -0.5 << -2.0;
    QTest::newRow("-10") << -10.0 << -5.0 << -20.0;
}

void TestExtraWidgets::step125()
{
    QFETCH(double, from);
    QFETCH(double, up);
    QFETCH(double, down);
    QCOMPARE(step125Up(from), up);
    QCOMPARE(step125Down(from), down);
    // QCOMPARE on doubles allows a small relative error, so the strict comparison is made
    // separately: a step must really move the value, or repeated clicks could stick on a rung.
    QVERIFY(step125Up(from) > from);
    QVERIFY(step125Down(from) < from);
}

void TestExtraWidgets::stepComboBoxSteps_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("times");
    // One entry for each valueChanged signal expected, in order, so the length of the list checks
    // how often the box announces as well as what.
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("text");
    QTest::newRow("1-2-5 up from 1") << int(StepComboBox::Step125) << 1.0 << true << 4
                                     << QVariantList {2.0, 5.0, 10.0, 20.0} << "20.00";
    QTest::newRow("1-2-5 down from 10") << int(StepComboBox::Step125) << 10.0 << false << 4
                                        << QVariantList {5.0, 2.0, 1.0, 0.5} << "0.50";
    // The ladder would go from 0 to -1, but the range set in the test ends at -0.5, so the step is
    // cut off there.
    QTest::newRow("1-2-5 down from 0 stops at the minimum")
        << int(StepComboBox::Step125) << 0.0 << false << 1 << QVariantList {-0.5} << "-0.50";
    // From 500 the next rung is 1000, held to 800. The second click leaves the value at 800 and is
    // still announced, hence the value twice: a click on a step button emits even at the limit.
    QTest::newRow("1-2-5 up stops at the maximum") << int(StepComboBox::Step125) << 500.0 << true
                                                   << 2 << QVariantList {800.0, 800.0} << "800.00";
    QTest::newRow("linear") << int(StepComboBox::Linear) << 1.0 << true << 2
                            << QVariantList {1.25, 1.5} << "1.50";
    // -0.25 less 0.25 gives -0.5; the next step would give -0.75 and is held at -0.5, again with a
    // second signal.
    QTest::newRow("linear down to the minimum")
        << int(StepComboBox::Linear) << -0.25 << false << 2 << QVariantList {-0.5, -0.5} << "-0.50";
}

void TestExtraWidgets::stepComboBoxSteps()
{
    QFETCH(int, mode);
    QFETCH(double, from);
    QFETCH(bool, up);
    QFETCH(int, times);
    QFETCH(QVariantList, values);
    QFETCH(QString, text);
    StepComboBox box;
    box.setRange(-0.5, 800.0);
    box.setStep(0.25);
    // The mode travels through the table as an int and is cast back here, which spares registering
    // the enum as a metatype.
    box.setStepMode(StepComboBox::StepMode(mode));
    box.setValue(from);
    // The spy is attached after setValue(), so the starting value cannot show up among the
    // recorded steps.
    QSignalSpy changes(&box, &StepComboBox::valueChanged);
    // The buttons are found by object name, so these names are part of what the widget must keep.
    // With another name findChild() returns null and there is nothing to click.
    QPushButton *button = box.findChild<QPushButton *>(up ? QStringLiteral("incrementButton")
                                                          : QStringLiteral("decrementButton"));
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(button, Qt::LeftButton);
    QVariantList seen;
    for (const QList<QVariant> &change : changes)
        seen << change.first();
    QCOMPARE(seen, values);
    QCOMPARE(box.valueEdit()->text(), text);
    // Stepping must leave the field open to typing.
    QVERIFY(!box.valueEdit()->isReadOnly());
}

// Follows typed text through onValueChanged(): what is no number is put back, what is out of range
// is limited, and a signal goes out when the value has changed.
void TestExtraWidgets::stepComboBoxTypedValue()
{
    StepComboBox box;
    box.setRange(0.0, 100.0);
    box.setValue(5.0);
    QSignalSpy changes(&box, &StepComboBox::valueChanged);

    box.valueEdit()->setText(QStringLiteral("volts"));
    // The slot is called by hand, because setText() does not emit editingFinished as a user's
    // entry would.
    box.onValueChanged();
    // "volts" is no number, so the field returns to the last value, 5.0, shown with two decimals,
    // and nothing is announced.
    QCOMPARE(box.valueEdit()->text(), QStringLiteral("5.00"));
    QCOMPARE(changes.count(), 0);

    // The same value typed another way is left as typed.
    box.valueEdit()->setText(QStringLiteral("5.000"));
    box.onValueChanged();
    QCOMPARE(box.valueEdit()->text(), QStringLiteral("5.000"));
    QCOMPARE(changes.count(), 0);

    box.valueEdit()->setText(QStringLiteral("250"));
    box.onValueChanged();
    // 250 exceeds the maximum of 100, so both the value and the text become 100. The signal count
    // rises to 1, since the value moved from 5.
    QCOMPARE(box.value(), 100.0);
    QCOMPARE(box.valueEdit()->text(), QStringLiteral("100.00"));
    QCOMPARE(changes.count(), 1);

    box.valueEdit()->setText(QStringLiteral("inf"));
    box.onValueChanged();
    QCOMPARE(box.value(), 100.0);
    QCOMPARE(changes.count(), 1);
}

void TestExtraWidgets::stepComboBoxUnitTakesItsRange()
{
    StepComboBox box;
    // Ranges are registered by unit name before the units themselves are listed. "kV" deliberately
    // gets none, for the last step of the test.
    box.setUnitRange(QStringLiteral("mV"), 0.0, 1000.0);
    box.setUnitRange(QStringLiteral("V"), 0.0, 10.0);
    box.setUnits({"mV", "V", "kV"});
    // Listing the units selects the first one, so the box starts in mV with the range 0 to 1000,
    // where 500 fits.
    QCOMPARE(box.unit(), QStringLiteral("mV"));
    box.setValue(500.0);
    QSignalSpy units(&box, &StepComboBox::unitChanged);
    QSignalSpy values(&box, &StepComboBox::valueChanged);

    box.unitBox()->setCurrentText(QStringLiteral("V"));
    QCOMPARE(units.count(), 1);
    QCOMPARE(units.last().first().toString(), QStringLiteral("V"));
    // Pulled into the new unit's range, not converted, not announced.
    QCOMPARE(box.value(), 10.0);
    QCOMPARE(box.maximum(), 10.0);
    QCOMPARE(values.count(), 0);

    // A unit without a range of its own keeps the range it has.
    box.unitBox()->setCurrentText(QStringLiteral("kV"));
    QCOMPARE(units.count(), 2);
    // The limit of 10 is the one left over from V, the unit selected just before.
    QCOMPARE(box.maximum(), 10.0);
}

// The February rows separate the Gregorian rules: 2024 is a leap year as a multiple of 4, 1900 is
// not as a multiple of 100, and 2000 is again as a multiple of 400.
void TestExtraWidgets::daysInMonth_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("February 2000") << 2000 << 2 << 29;
    QTest::newRow("February 1900") << 1900 << 2 << 28;
    QTest::newRow("February 2024") << 2024 << 2 << 29;
    QTest::newRow("February 2023") << 2023 << 2 << 28;
    QTest::newRow("January") << 2023 << 1 << 31;
    QTest::newRow("April") << 2023 << 4 << 30;
    QTest::newRow("December") << 2023 << 12 << 31;
    // An impossible month gives 28 instead of 0 or an error, so a caller does not learn from the
    // result that its input was wrong.
    QTest::newRow("no such month") << 2023 << 13 << 28;
}

void TestExtraWidgets::daysInMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    // The qualification is needed: inside this class the plain name finds the test slot
    // daysInMonth(), which takes no arguments, and the call would not compile.
    QCOMPARE(Controls::daysInMonth(year, month), days);
}

void TestExtraWidgets::calendarOffersTheDaysOfTheMonth()
{
    RollingCalendar calendar;
    // Year and month are set before the day, because the day section is limited to the length of
    // the month. January makes room for 31.
    calendar.yearSection()->setCurrentValue(2000);
    calendar.monthSection()->setCurrentValue(1);
    calendar.daySection()->setCurrentValue(31);
    QCOMPARE(calendar.daySection()->maximum(), 31);

    // Changing another section must refresh the day range by itself. February 2000 has 29 days, so
    // the day drops from 31 to 29 with no write to the day section.
    calendar.monthSection()->setCurrentValue(2);
    QCOMPARE(calendar.days(), 29);
    QCOMPARE(calendar.daySection()->maximum(), 29);
    QCOMPARE(calendar.daySection()->currentValue(), 29);

    calendar.yearSection()->setCurrentValue(1900);
    // Sections limit what they are given, so this makes sure 1900 was accepted as it is. The day
    // then goes from 29 to 28, which shows that the year counts too.
    QCOMPARE(calendar.year(), 1900);
    QCOMPARE(calendar.daySection()->currentValue(), 28);
}

// The two angles are treated differently: roll wraps round into the half turn on either side of
// zero, while pitch stops at -180 and 180. So 190 becomes 190 - 360 = -170, and 725 becomes 725 -
// 720 = 5.
void TestExtraWidgets::attitude_data()
{
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("storedPitch");
    QTest::addColumn<double>("storedRoll");
    QTest::newRow("roll past half a turn") << 10.0 << 190.0 << 10.0 << -170.0;
    QTest::newRow("roll past minus half a turn") << 0.0 << -190.0 << 0.0 << 170.0;
    QTest::newRow("pitch too high") << 200.0 << 0.0 << 180.0 << 0.0;
    // Wrapping would turn -400 into -40; the expected -180 shows that pitch is cut off instead.
    // The roll of 45 passes through untouched.
    QTest::newRow("pitch too low") << -400.0 << 45.0 << -180.0 << 45.0;
    QTest::newRow("several turns") << 0.0 << 725.0 << 0.0 << 5.0;
}

void TestExtraWidgets::attitude()
{
    QFETCH(double, pitch);
    QFETCH(double, roll);
    QFETCH(double, storedPitch);
    QFETCH(double, storedRoll);
    AttitudeIndicator indicator;
    indicator.setPitchAndRoll(pitch, roll);
    QCOMPARE(indicator.pitch(), storedPitch);
    QCOMPARE(indicator.roll(), storedRoll);
}

// A heading is brought into one turn counted from zero: -90 + 360 = 270 and 370 - 360 = 10. Two
// full turns give 0, not 360.
void TestExtraWidgets::heading_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("stored");
    QTest::newRow("negative") << -90.0 << 270.0;
    QTest::newRow("two turns") << 720.0 << 0.0;
    QTest::newRow("inside") << 123.5 << 123.5;
    QTest::newRow("a turn and a bit") << 370.0 << 10.0;
}

void TestExtraWidgets::heading()
{
    QFETCH(double, heading);
    QFETCH(double, stored);
    HeadingIndicator indicator;
    indicator.setHeading(heading);
    // With an expected 0.0 the fuzzy comparison has no tolerance left, since it is relative to the
    // smaller value. The row for 720 therefore needs an exact zero.
    QCOMPARE(indicator.heading(), stored);
}

void TestExtraWidgets::rollingSectionKeepsItsRange()
{
    RollingSection section;
    section.setRange(1, 12);
    QCOMPARE(section.currentValue(), 1);
    QSignalSpy changes(&section, &RollingSection::CurrentValueChanged);
    section.setCurrentValue(7);
    section.setCurrentValue(7);
    section.setCurrentValue(-3);
    section.setCurrentValue(40);
    // Four writes, three signals: 7 is announced, the second 7 is not, -3 is held to 1 and 40 to
    // 12, each a change from the value before.
    QCOMPARE(changes.count(), 3);
    // The signal carries the limited value, not the one asked for, so receivers never see -3 or
    // 40.
    QCOMPARE(changes.at(1).first().toInt(), 1);
    QCOMPARE(changes.at(2).first().toInt(), 12);
    // A new range pulls the value in without a word.
    section.setRange(1, 6);
    QCOMPARE(section.currentValue(), 6);
    QCOMPARE(changes.count(), 3);
    section.setProperty("posYShifting", 14);
    QCOMPARE(section.posYShifting(), 14);
}

// Unlike RollingSection, the switch emits toggled() even when the state it is given is the one it
// already has. Receivers must cope with repeats.
void TestExtraWidgets::switchButtonAnnouncesEveryWrite()
{
    OrigSwitchButton button;
    QSignalSpy toggles(&button, &OrigSwitchButton::toggled);
    button.setChecked(true);
    button.setChecked(true);
    QCOMPARE(toggles.count(), 2);
    // The left button stands for true and the right one for false, and the two are never both
    // checked in these steps.
    QVERIFY(button.leftButton()->isChecked());
    QVERIFY(!button.rightButton()->isChecked());
    // A click on a part goes the same way as a write: the state, the signal and the checked button
    // all change together.
    QTest::mouseClick(button.rightButton(), Qt::LeftButton);
    QCOMPARE(toggles.last().first().toBool(), false);
    QVERIFY(!button.property("checked").toBool());
    QVERIFY(button.rightButton()->isChecked());
}

void TestExtraWidgets::propertiesReadAndWriteTheirParts()
{
    OrigSwitchButton switchButton;
    switchButton.setProperty("leftText", QStringLiteral("On"));
    switchButton.setProperty("rightText", QStringLiteral("Off"));
    // Read from the child button itself, because setProperty() with an undeclared name would just
    // create a dynamic property that reads back the same text.
    QCOMPARE(switchButton.leftButton()->text(), QStringLiteral("On"));
    QCOMPARE(switchButton.property("rightText").toString(), QStringLiteral("Off"));

    OrigGroupBox group;
    group.setProperty("title", QStringLiteral("Trigger"));
    // findChild() gives the first QLabel it meets, so the title must remain the label found first
    // in the group.
    QCOMPARE(group.findChild<QLabel *>()->text(), QStringLiteral("Trigger"));

    ComboBox2 combo;
    combo.setItems({"A", "B"});
    // Filling in items selects none, so there is no current text until an index is set.
    QCOMPARE(combo.property("currentText").toString(), QString());
    combo.setCurrentIndex(1);
    QCOMPARE(combo.property("currentText").toString(), QStringLiteral("B"));
    // Two items have the indexes 0 and 1. An index of 2 is kept as given and not limited, and the
    // text turns empty, so code using currentIndex must check it against the items.
    combo.setCurrentIndex(2);
    QCOMPARE(combo.property("currentText").toString(), QString());
    QCOMPARE(combo.property("currentIndex").toInt(), 2);

    LabelButton label;
    // Wrapped as Qt::Alignment, the flags type the property declares, and not as the bare enum
    // value.
    label.setProperty("labelAlignment", QVariant::fromValue(Qt::Alignment(Qt::AlignLeft)));
    QCOMPARE(label.labelAlignment(), Qt::Alignment(Qt::AlignLeft));

    OffsetRangeEdit range;
    range.setProperty("min", 3.0);
    range.setProperty("max", 9.0);
    // Shows that the property goes through the virtual functions: the write reaches the override's
    // m_low as 4.0 and the read takes the 1.0 off again.
    QCOMPARE(range.property("min").toDouble(), 3.0);
    // The qualified call bypasses the override and reads the base's own minimum, still 0.0. A
    // property bound directly to the base's member would have left 3.0 there.
    QCOMPARE(range.RangeEdit::min(), 0.0);
    QCOMPARE(range.property("max").toDouble(), 9.0);
}

// The step works on the number read from the text. The value column is what the signal carries,
// the shown column what the field displays afterwards.
void TestExtraWidgets::numEditSteps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("up");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("up") << "1.5" << 0.1 << true << 1.6 << "1.6";
    QTest::newRow("down below zero") << "0.5" << 1.0 << false << -0.5 << "-0.5";
    // The display keeps six significant digits while the signal carries the full 1234568. Reading
    // the value back from the text would lose the last digit of the step.
    QTest::newRow("six digits") << "1234567" << 1.0 << true << 1234568.0 << "1.23457e+06";
    // Text that cannot be converted counts as 0, so a step of 2 leads to 2 and replaces the text.
    QTest::newRow("not a number counts as zero") << "abc" << 2.0 << true << 2.0 << "2";
}

void TestExtraWidgets::numEditSteps()
{
    QFETCH(QString, text);
    QFETCH(double, step);
    QFETCH(bool, up);
    QFETCH(double, value);
    QFETCH(QString, shown);
    Profile::NumEdit edit;
    edit.setStep(step);
    edit.valueEdit()->setText(text);
    // Attached after the text is set, so the count below covers the click alone.
    QSignalSpy changes(&edit, &Profile::NumEdit::valueChanged);
    QTest::mouseClick(edit.findChild<QPushButton *>(up ? QStringLiteral("stepUpButton")
                                                       : QStringLiteral("stepDownButton")),
                      Qt::LeftButton);
    // A step rewrites the field as well, yet must announce itself once, not a second time for the
    // changed text.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toDouble(), value);
    QCOMPARE(edit.valueEdit()->text(), shown);

    // Typing announces the typed number.
    edit.valueEdit()->clear();
    // Key events are used because setText() does not emit textEdited. The field passes through "4"
    // on the way to "42", so the last signal is the one compared.
    QTest::keyClicks(edit.valueEdit(), QStringLiteral("42"));
    QCOMPARE(changes.last().first().toDouble(), 42.0);
}

// Supplies main() with the application object that widgets need. The moc output included after it
// is required because the Q_OBJECT class lives in a source file and not in a header.
QTEST_MAIN(TestExtraWidgets)
#include "tst_extrawidgets.moc"
