// The Ethernet configuration dialog on its own: its states by link, the
// validation of the four fields, a mask that is none refused, and a write
// with its answer.

#include "ethconfigdialog.h"
#include "settingsmanager.h"
#include "shelltestsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The wording is compared with the whole label text, so it has to match what the dialog shows to
// the letter.
const QString noDeviceText = QStringLiteral("No configurable devices have been found at present.");

// The search covers all levels below the dialog and gives null when no line edit has that name.
// The callers use the result unchecked, so the object names are a fixed agreement between the
// dialog and these tests.
QLineEdit *edit(QWidget *dialog, const QString &name)
{
    return dialog->findChild<QLineEdit *>(name);
}

// The order is address, port, mask, gateway. The expected lists and meterValues use the same
// order, and fieldTexts compares by position, so a change here has to be made there too.
QList<QLineEdit *> edits(QWidget *dialog)
{
    return {edit(dialog, "ipEdit"), edit(dialog, "portEdit"), edit(dialog, "subnetEdit"),
            edit(dialog, "gatewayEdit")};
}

// "enabled", "disabled" or "mixed", for the four fields together.
QString editsState(QWidget *dialog)
{
    // Four enabled fields give "enabled", none gives "disabled", and one to three give "mixed". No
    // test expects "mixed", so a form that is only partly locked fails with a word that tells why.
    int enabled = 0;
    for (QLineEdit *e : edits(dialog))
        enabled += e->isEnabled() ? 1 : 0;
    return enabled == 4 ? QStringLiteral("enabled")
        : enabled == 0  ? QStringLiteral("disabled")
                        : QStringLiteral("mixed");
}

QStringList fieldTexts(QWidget *dialog)
{
    QStringList texts;
    for (QLineEdit *e : edits(dialog))
        texts << e->text();
    return texts;
}

QPushButton *applyButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("applyButton"));
}

QLabel *statusLabel(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("statusLabel"));
}

// isVisibleTo asks whether the label would be seen if the dialog were on screen. Several tests
// never show the dialog; with isVisible their status would read "hidden" whatever the label holds.
QString statusSeen(QWidget *dialog)
{
    QLabel *label = statusLabel(dialog);
    return label->isVisibleTo(dialog) ? label->text() : QStringLiteral("hidden");
}

// The colour the status is drawn in, once its style sheet is applied.
QString statusColor(QWidget *dialog)
{
    QLabel *label = statusLabel(dialog);
    // A style sheet reaches the palette when the widget is polished, which normally happens on
    // showing. The dialog in statusColours is never shown, so without this call the palette could
    // still hold the colour from before the style sheet.
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText).name();
}

const QStringList meterValues = {"10.20.30.40", "5025", "255.255.0.0", "10.20.0.1"};

// Stands in for the answer of a meter by calling the dialog's handler directly; no device takes
// part. The port is handed over as the number 5025 and is expected back in its field as the text
// "5025".
void deliverMeterValues(EthConfigDialog *dialog)
{
    dialog->setEthConfig(meterValues.at(0), meterValues.at(1).toInt(), meterValues.at(2),
                         meterValues.at(3));
}

} // namespace

// Each test builds its own dialog and plays the meter's side by calling setEthConfig and
// showEthConfigResult. Qt Test runs a function once for each row of the function with the same
// name and _data at the end.
class TestEthConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void statesByLink_data();
    void statesByLink();
    void fieldValidation_data();
    void fieldValidation();
    void typingIsFiltered_data();
    void typingIsFiltered();
    void clearingAFieldBlocksApply();
    void applyAndItsAnswer_data();
    void applyAndItsAnswer();
    void onlyAMaskIsApplied_data();
    void onlyAMaskIsApplied();
    void failedReadEndsLoading();
    void statusColours_data();
    void statusColours();

private:
    // Held by the test object, not by a local variable, so that it outlives initTestCase and is
    // there for every test.
    std::unique_ptr<ShellTestFolder> m_folder;
};

void TestEthConfigDialog::initTestCase()
{
    m_folder = std::make_unique<ShellTestFolder>();
}

// Runs before each data row, so the theme chosen by one row of statusColours is not carried into
// the next one.
void TestEthConfigDialog::init()
{
    useTheme(false);
    // statesByLink expects this address and the port below in the first two fields before the
    // meter has answered. They have to be changed together with its list.
    SettingsManager::instance()->setEthAddress(QStringLiteral("192.168.1.20"));
    SettingsManager::instance()->setEthPort(4001);
}

void TestEthConfigDialog::statesByLink_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("serialLink");
    QTest::addColumn<QString>("openingStatus");
    QTest::addColumn<QString>("editsAfterRead");
    QTest::addColumn<bool>("applyAfterRead");

    // The last two columns play no part in this row, because the test returns before any values
    // are delivered.
    QTest::newRow("no meter") << false << false << noDeviceText << "disabled" << false;
    QTest::newRow("tcp, read only") << true << false << "Loading..."
                                    << "disabled" << false;
    QTest::newRow("serial, editable") << true << true << "Loading..."
                                      << "enabled" << true;
}

void TestEthConfigDialog::statesByLink()
{
    QFETCH(bool, connected);
    QFETCH(bool, serialLink);
    QFETCH(QString, openingStatus);
    QFETCH(QString, editsAfterRead);
    QFETCH(bool, applyAfterRead);

    EthConfigDialog dialog(connected, serialLink);
    // Opens with the stored endpoint and the usual mask and gateway, locked
    // until the meter has told its own.
    QCOMPARE(fieldTexts(&dialog),
             (QStringList {"192.168.1.20", "4001", "255.255.255.0", "192.168.1.1"}));
    QCOMPARE(editsState(&dialog), QStringLiteral("disabled"));
    QVERIFY(!applyButton(&dialog)->isEnabled());
    QCOMPARE(statusSeen(&dialog), openingStatus);

    if (!connected)
        return;
    // Both links get the same values and show them. The difference lies in what happens next: only
    // the serial link unlocks the fields and the button.
    deliverMeterValues(&dialog);
    QCOMPARE(fieldTexts(&dialog), meterValues);
    QCOMPARE(editsState(&dialog), editsAfterRead);
    QCOMPARE(applyButton(&dialog)->isEnabled(), applyAfterRead);
    QCOMPARE(statusSeen(&dialog), QStringLiteral("hidden"));
}

// One field at a time is set while the other three keep valid meter values, so the state of the
// Apply button depends on the field of the row alone.
void TestEthConfigDialog::fieldValidation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");

    QTest::newRow("port highest") << "portEdit"
                                  << "65535" << true;
    QTest::newRow("port lowest") << "portEdit"
                                 << "1" << true;
    QTest::newRow("port above") << "portEdit"
                                << "65536" << false;
    QTest::newRow("port zero") << "portEdit"
                               << "0" << false;
    QTest::newRow("port empty") << "portEdit"
                                << "" << false;
    // Read back without digit grouping, so grouped text would become 0.
    QTest::newRow("port grouped with comma") << "portEdit"
                                             << "5,025" << false;
    QTest::newRow("port grouped with blank") << "portEdit"
                                             << "5 025" << false;
    QTest::newRow("port negative") << "portEdit"
                                   << "-1" << false;
    // The field judges the form of an address, not its use, so four zeros pass. For a mask the
    // same text passes the field as well and is refused only on Apply.
    QTest::newRow("address zero") << "ipEdit"
                                  << "0.0.0.0" << true;
    QTest::newRow("address highest") << "ipEdit"
                                     << "255.255.255.255" << true;
    // All four numbers are in range here, so it is the leading zero alone that makes the text
    // unacceptable.
    QTest::newRow("address leading zero") << "ipEdit"
                                          << "010.1.1.1" << false;
    QTest::newRow("address octet above") << "ipEdit"
                                         << "300.1.1.1" << false;
    QTest::newRow("address three octets") << "ipEdit"
                                          << "1.2.3" << false;
    QTest::newRow("address five octets") << "ipEdit"
                                         << "1.2.3.4.5" << false;
    QTest::newRow("address trailing dot") << "ipEdit"
                                          << "1.2.3.4." << false;
    QTest::newRow("address blank") << "ipEdit"
                                   << "   " << false;
    QTest::newRow("mask usual") << "subnetEdit"
                                << "255.255.255.0" << true;
    QTest::newRow("mask octet 256") << "subnetEdit"
                                    << "255.255.256.0" << false;
    QTest::newRow("gateway empty") << "gatewayEdit"
                                   << "" << false;
    QTest::newRow("gateway with letters") << "gatewayEdit"
                                          << "gw.local" << false;
}

void TestEthConfigDialog::fieldValidation()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, acceptable);

    EthConfigDialog dialog(true, true);
    deliverMeterValues(&dialog);
    // The button has to be enabled before the change; otherwise the rows that expect false would
    // pass without the field having any effect.
    QVERIFY(applyButton(&dialog)->isEnabled());

    // setText does not pass through the validator's filter as typing does. Texts such as "65536"
    // therefore really reach the field, and hasAcceptableInput can judge them.
    edit(&dialog, field)->setText(text);
    QCOMPARE(edit(&dialog, field)->hasAcceptableInput(), acceptable);
    QCOMPARE(applyButton(&dialog)->isEnabled(), acceptable);
}

// A key that would make the text impossible is dropped and the keys after it still count. So
// "5a0b2c5" loses its three letters and leaves "5025".
void TestEthConfigDialog::typingIsFiltered_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letters in the port") << "portEdit"
                                         << "5a0b2c5"
                                         << "5025";
    // After "65535" the 9 would give a sixth digit, so it is dropped and the field stays at the
    // highest port.
    QTest::newRow("port beyond five digits") << "portEdit"
                                             << "655359"
                                             << "65535";
    QTest::newRow("letters in the address") << "ipEdit"
                                            << "10.x0.0.1"
                                            << "10.0.0.1";
    QTest::newRow("octet cannot pass 255") << "gatewayEdit"
                                           << "10.0.0.2555"
                                           << "10.0.0.255";
}

void TestEthConfigDialog::typingIsFiltered()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    EthConfigDialog dialog(true, true);
    deliverMeterValues(&dialog);
    QLineEdit *target = edit(&dialog, field);
    // Keys are inserted into the text that is there, so the meter's value has to go first or the
    // two would be mixed.
    target->clear();
    // Each character is sent as a key press of its own, so the validator sees every step between
    // the empty field and the result.
    QTest::keyClicks(target, typed);
    QCOMPARE(target->text(), shown);
}

// Covers the stage between impossible and complete. "10.20.0." may be typed because it can still
// become an address, but it does not enable Apply; the final 1 does.
void TestEthConfigDialog::clearingAFieldBlocksApply()
{
    EthConfigDialog dialog(true, true);
    deliverMeterValues(&dialog);
    QLineEdit *gateway = edit(&dialog, "gatewayEdit");

    gateway->clear();
    QVERIFY(!applyButton(&dialog)->isEnabled());
    QTest::keyClicks(gateway, QStringLiteral("10.20.0."));
    QVERIFY(!applyButton(&dialog)->isEnabled());
    QTest::keyClicks(gateway, QStringLiteral("1"));
    QVERIFY(applyButton(&dialog)->isEnabled());
}

void TestEthConfigDialog::applyAndItsAnswer_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("resultText");

    QTest::newRow("applied") << true << "ETH configuration has been applied.";
    QTest::newRow("refused") << false << "Failed to apply ETH configuration.";
}

void TestEthConfigDialog::applyAndItsAnswer()
{
    QFETCH(bool, ok);
    QFETCH(QString, resultText);

    EthConfigDialog dialog(true, true);
    dialog.show();
    deliverMeterValues(&dialog);
    QSignalSpy requests(&dialog, &EthConfigDialog::configRequested);
    edit(&dialog, "ipEdit")->setText(QStringLiteral("10.20.30.41"));
    edit(&dialog, "portEdit")->setText(QStringLiteral("502"));

    QTest::mouseClick(applyButton(&dialog), Qt::LeftButton);
    QCOMPARE(requests.size(), 1);
    // The request carries all four values although only two were edited. The port travels as the
    // integer 502, not as text, and the untouched mask and gateway are those the meter told.
    QCOMPARE(requests.at(0),
             (QVariantList {"10.20.30.41", 502, meterValues.at(2), meterValues.at(3)}));

    // Applying: nothing to edit or press until the meter answers.
    QCOMPARE(statusSeen(&dialog), QStringLiteral("Applying..."));
    QCOMPARE(editsState(&dialog), QStringLiteral("disabled"));
    QVERIFY(!applyButton(&dialog)->isEnabled());
    // The button is disabled now, so this click must add nothing. The count stays at 1, which
    // shows that a second write cannot start before the first is answered.
    QTest::mouseClick(applyButton(&dialog), Qt::LeftButton);
    QCOMPARE(requests.size(), 1);

    // The status name differs between the rows, but the label is expected to show a fixed sentence
    // without it.
    dialog.showEthConfigResult(
        ok, ok ? QStringLiteral("STATUS_NOERROR") : QStringLiteral("STATUS_ERROR_DEVICE"));
    QCOMPARE(statusSeen(&dialog), resultText);
    // The fields stay as entered, ready for another attempt.
    QCOMPARE(fieldTexts(&dialog),
             (QStringList {"10.20.30.41", "502", meterValues.at(2), meterValues.at(3)}));
    QCOMPARE(editsState(&dialog), QStringLiteral("enabled"));
    QVERIFY(applyButton(&dialog)->isEnabled());
    QTest::mouseClick(applyButton(&dialog), Qt::LeftButton);
    QCOMPARE(requests.size(), 2);
}

void TestEthConfigDialog::onlyAMaskIsApplied_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("sent");

    QTest::newRow("/24") << "255.255.255.0" << true;
    QTest::newRow("/23") << "255.255.254.0" << true;
    QTest::newRow("/8") << "255.0.0.0" << true;
    QTest::newRow("/1") << "128.0.0.0" << true;
    QTest::newRow("/31") << "255.255.255.254" << true;
    QTest::newRow("/32") << "255.255.255.255" << true;
    QTest::newRow("a gap of an octet") << "255.0.255.0" << false;
    // 253 is 11111101: a zero stands before the last one bit, so the run is broken although each
    // octet is valid.
    QTest::newRow("a gap of one bit") << "255.255.253.0" << false;
    QTest::newRow("a one bit at the end") << "255.255.255.1" << false;
    // 127 is 01111111, so the run does not start at the highest bit.
    QTest::newRow("a zero bit first") << "127.255.255.0" << false;
    QTest::newRow("reversed") << "0.0.0.255" << false;
    // Without this row, an all-zero mask could pass a check that only looks for gaps, as it has
    // none.
    QTest::newRow("no one bit") << "0.0.0.0" << false;
}

void TestEthConfigDialog::onlyAMaskIsApplied()
{
    QFETCH(QString, mask);
    QFETCH(bool, sent);

    EthConfigDialog dialog(true, true);
    dialog.show();
    deliverMeterValues(&dialog);
    QSignalSpy requests(&dialog, &EthConfigDialog::configRequested);
    QLineEdit *subnet = edit(&dialog, "subnetEdit");
    subnet->setText(mask);
    // A complete address: the field takes it, and Apply can be pressed.
    QVERIFY(subnet->hasAcceptableInput());
    QTest::mouseClick(applyButton(&dialog), Qt::LeftButton);

    if (sent) {
        QCOMPARE(requests.size(), 1);
        // The arguments of the request are address, port, mask and gateway, so the mask has index
        // 2.
        QCOMPARE(requests.at(0).at(2).toString(), mask);
        QCOMPARE(statusSeen(&dialog), QStringLiteral("Applying..."));
        return;
    }
    // Refused as the meter refuses a write; the fields stay for another try.
    QCOMPARE(requests.size(), 0);
    QCOMPARE(statusSeen(&dialog), QStringLiteral("Failed to apply ETH configuration."));
    QCOMPARE(statusColor(&dialog), QStringLiteral("#d93025"));
    QCOMPARE(editsState(&dialog), QStringLiteral("enabled"));
    QCOMPARE(subnet->text(), mask);
    QVERIFY(applyButton(&dialog)->isEnabled());
    // A corrected mask goes through in the same dialog, so the refusal has left no lock behind.
    subnet->setText(QStringLiteral("255.255.255.0"));
    QTest::mouseClick(applyButton(&dialog), Qt::LeftButton);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(2).toString(), QStringLiteral("255.255.255.0"));
}

// A failed read comes in through the same handler as the answer to a write and so shows the same
// sentence. As this link is not serial, the end of loading must not unlock anything.
void TestEthConfigDialog::failedReadEndsLoading()
{
    EthConfigDialog dialog(true, false);
    QCOMPARE(statusSeen(&dialog), QStringLiteral("Loading..."));
    dialog.showEthConfigResult(false, QStringLiteral("STATUS_ERROR_TIMEOUT"));
    QCOMPARE(statusSeen(&dialog), QStringLiteral("Failed to apply ETH configuration."));
    QCOMPARE(editsState(&dialog), QStringLiteral("disabled"));
    QVERIFY(!applyButton(&dialog)->isEnabled());
}

// The colour of a success follows the theme, while a refusal has the same red in both.
// onlyAMaskIsApplied relies on that red as well.
void TestEthConfigDialog::statusColours_data()
{
    QTest::addColumn<bool>("light");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("color");

    QTest::newRow("dark, applied") << false << true << "#ffffff";
    QTest::newRow("dark, refused") << false << false << "#d93025";
    QTest::newRow("light, applied") << true << true << "#2c3a45";
    QTest::newRow("light, refused") << true << false << "#d93025";
}

void TestEthConfigDialog::statusColours()
{
    QFETCH(bool, light);
    QFETCH(bool, ok);
    QFETCH(QString, color);

    // The theme is set before the dialog is built, so the dialog takes its colours from it from
    // the start.
    useTheme(light);
    EthConfigDialog dialog(true, true);
    deliverMeterValues(&dialog);
    // Called directly instead of through the button, since this dialog is never shown. It puts the
    // dialog into the state in which an answer is expected.
    dialog.applyConfig();
    dialog.showEthConfigResult(ok, QString());
    QCOMPARE(statusColor(&dialog), color);
}

// Supplies main with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in a source file, not in a header.
QTEST_MAIN(TestEthConfigDialog)
#include "tst_ethconfigdialog.moc"
