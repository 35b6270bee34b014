// The serial port settings dialog: it offers the hub's choices with the
// stored ones chosen, and accepting maps each choice into the hub and its
// settings file.

#include "configdir.h"
#include "serialportsettingsdialog.h"
#include "settingsmanager.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

// The hub is one instance shared by every test here, so what one test stores is still there for
// the next. Each test that depends on a stored value therefore sets it itself, and only
// initTestCase, which Qt Test runs before the others, can check a default.
class TestSerialPortSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopBitsText_data();
    void stopBitsText();
    void offersTheStoredChoices();
    void acceptMapsTheChoices_data();
    void acceptMapsTheChoices();
    void cancelStoresNothing();

private:
    QJsonObject storedSerial() const;

    // Being a member, the folder lasts as long as the test object and is deleted with it, so the
    // settings files stay available to all the tests.
    QTemporaryDir m_appDir;
};

void TestSerialPortSettingsDialog::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    // The override has to come before the first call to SettingsManager::instance(), which reads
    // the configuration as it creates the hub.
    setApplicationDirOverride(m_appDir.path());
    QVERIFY(QDir(m_appDir.path()).mkpath(QStringLiteral("configuration")));
    // The hub is created here, reading the empty configuration folder.
    QCOMPARE(SettingsManager::instance()->serialBaudRate(), 115200);
}

// Reads the settings file afresh, walking down Continuous and then serialPort, so it shows what
// was written rather than what the hub holds in memory. A file that does not open or parse, or a
// missing key, gives an empty object, whose values then read as "" and 0.
QJsonObject TestSerialPortSettingsDialog::storedSerial() const
{
    QFile file(configFile(QStringLiteral("continuous_settings.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("Continuous"))
        .toObject()
        .value(QStringLiteral("serialPort"))
        .toObject();
}

void TestSerialPortSettingsDialog::stopBitsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::newRow("one") << "1" << 1;
    // One and a half stop bits is stored as the enum value 3, not as a rounded count, which keeps
    // it apart from 1 and 2.
    QTest::newRow("one and a half") << "1.5" << int(QSerialPort::OneAndHalfStop);
    QTest::newRow("two") << "2" << 2;
    QTest::newRow("not a number") << "abc" << 0;
}

void TestSerialPortSettingsDialog::stopBitsText()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    QCOMPARE(stopBitsFromText(text), stored);
    // Zero stands for text that could not be read, so "abc" cannot be recovered from it and only
    // the other rows are converted back. The leading :: is needed because this slot has the same
    // name as the free function and would hide it.
    if (stored != 0)
        QCOMPARE(::stopBitsText(stored), text);
}

void TestSerialPortSettingsDialog::offersTheStoredChoices()
{
    SettingsManager *hub = SettingsManager::instance();
    hub->setSerialPort(QStringLiteral("/dev/ttyUSB7"));
    hub->setSerialBaudRate(9600);
    hub->setSerialDataBits(7);
    hub->setSerialParity(QStringLiteral("Even"));
    hub->setSerialStopBits(QSerialPort::OneAndHalfStop);

    SerialPortSettingsDialog dialog;
    QCOMPARE(dialog.baudRateList()->count(), hub->serialBaudRateOptions().size());
    QCOMPARE(dialog.baudRateList()->currentText(), QStringLiteral("9600"));
    QCOMPARE(dialog.dataBitsList()->currentText(), QStringLiteral("7"));
    // Parity is compared through the item's data, which carries the stored word, and not through
    // the text shown.
    QCOMPARE(dialog.parityList()->currentData().toString(), QStringLiteral("Even"));
    QCOMPARE(dialog.stopBitsList()->currentText(), QStringLiteral("1.5"));
    // A stored port that is not present now is still offered, and chosen.
    QCOMPARE(dialog.portList()->currentText(), QStringLiteral("/dev/ttyUSB7"));
}

void TestSerialPortSettingsDialog::acceptMapsTheChoices_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baudRate");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<int>("storedBaudRate");
    QTest::addColumn<int>("storedDataBits");
    QTest::addColumn<int>("storedStopBits");
    QTest::newRow("usual") << "/dev/ttyACM0"
                           << "115200"
                           << "8"
                           << "None"
                           << "1" << 115200 << 8 << 1;
    QTest::newRow("one and a half stop bits") << "/dev/ttyUSB1"
                                              << "19200"
                                              << "7"
                                              << "Mark"
                                              << "1.5" << 19200 << 7 << 3;
    QTest::newRow("two stop bits, odd") << "/dev/ttyUSB2"
                                        << "921600"
                                        << "5"
                                        << "Odd"
                                        << "2" << 921600 << 5 << 2;
    // Text that is not a number is stored as 0 in all three number fields. Port and parity are
    // still not empty in this row, so a settings file without the entries would not pass.
    QTest::newRow("texts that are no numbers") << "/dev/ttyS0"
                                               << "fast"
                                               << "many"
                                               << "Space"
                                               << "some" << 0 << 0 << 0;
}

void TestSerialPortSettingsDialog::acceptMapsTheChoices()
{
    QFETCH(QString, port);
    QFETCH(QString, baudRate);
    QFETCH(QString, dataBits);
    QFETCH(QString, parity);
    QFETCH(QString, stopBits);
    QFETCH(int, storedBaudRate);
    QFETCH(int, storedDataBits);
    QFETCH(int, storedStopBits);

    SerialPortSettingsDialog dialog;
    // Selects an entry by its text, adding it first if the list lacks it. That lets a row use a
    // port this machine does not have, or a word such as "fast" that is no baud rate.
    const auto choose = [](QComboBox *list, const QString &text) {
        if (list->findText(text) < 0)
            list->addItem(text);
        list->setCurrentIndex(list->findText(text));
    };
    choose(dialog.portList(), port);
    choose(dialog.baudRateList(), baudRate);
    choose(dialog.dataBitsList(), dataBits);
    // Nothing is added here: findData gives -1 for an unknown word, which would clear the
    // selection, so a row's parity must be one the dialog offers.
    dialog.parityList()->setCurrentIndex(dialog.parityList()->findData(parity));
    choose(dialog.stopBitsList(), stopBits);

    dialog.show();
    // show() can return before the window is on screen, so the test waits before sending it a
    // mouse click.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isHidden());

    const SettingsManager *hub = SettingsManager::instance();
    QCOMPARE(hub->serialPort(), port);
    QCOMPARE(hub->serialBaudRate(), storedBaudRate);
    QCOMPARE(hub->serialDataBits(), storedDataBits);
    QCOMPARE(hub->serialParity(), parity);
    QCOMPARE(hub->serialStopBits(), storedStopBits);

    // The file is read straight after the click with no wait, so saving must be complete by the
    // time the dialog has been accepted.
    const QJsonObject stored = storedSerial();
    QCOMPARE(stored.value(QStringLiteral("port")).toString(), port);
    QCOMPARE(stored.value(QStringLiteral("baudRate")).toInt(), storedBaudRate);
    QCOMPARE(stored.value(QStringLiteral("dataBits")).toInt(), storedDataBits);
    QCOMPARE(stored.value(QStringLiteral("parity")).toString(), parity);
    QCOMPARE(stored.value(QStringLiteral("stopBits")).toInt(), storedStopBits);
}

void TestSerialPortSettingsDialog::cancelStoresNothing()
{
    SettingsManager *hub = SettingsManager::instance();
    // A known rate that differs from the one chosen below: had cancelling stored the choice, the
    // hub would hold 9600 instead of 57600.
    hub->setSerialBaudRate(57600);
    SerialPortSettingsDialog dialog;
    dialog.baudRateList()->setCurrentText(QStringLiteral("9600"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(hub->serialBaudRate(), 57600);
}

// The dialogs are widgets and need a QApplication, which this macro creates before running the
// tests.
QTEST_MAIN(TestSerialPortSettingsDialog)
#include "tst_serialportsettingsdialog.moc"
