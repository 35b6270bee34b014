#include "configdir.h"
#include "controlsresources.h"
#include "handoverfixture.h"
#include "messagedialog.h"
#include "modaldriver.h"
#include "settingsmanager.h"
#include "testhttpserver.h"
#include "testpackages.h"
#include "updatedialog.h"
#include "updateservice.h"
#include "versionorder.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using TestPackages::Entry;
using Update::UpdateDialog;
using Update::UpdateService;

namespace {

// Searches the whole widget tree below the dialog by object name and type. The result is null when
// either does not match, and most callers dereference it directly, so renaming a widget in the
// dialog ends in a crash here rather than a failed comparison.
template<typename T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QString latestText(UpdateDialog &dialog)
{
    return child<QLabel>(&dialog, "latestSoftwareVersion")->text();
}

QPushButton *updateButton(UpdateDialog &dialog)
{
    return child<QPushButton>(&dialog, "btnUpdate");
}

// How many pixels of a text field differ from its page: what it draws, be it
// its text or its placeholder.
int inkedPixels(QPlainTextEdit *field)
{
    // The page colour is read two pixels in from the bottom right corner. The count therefore
    // holds for short texts that leave that corner empty; with ink there, the comparison would be
    // turned round and the page itself would be counted.
    const QImage shot = field->viewport()->grab().toImage();
    const QRgb page = shot.pixel(shot.width() - 2, shot.height() - 2);
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            inked += shot.pixel(x, y) != page ? 1 : 0;
    }
    return inked;
}

} // namespace

class TestUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void versionNumbers_data();
    void versionNumbers();
    void versionOrder_data();
    void versionOrder();
    void formHasItsNamesAndSizes();
    void showsOnlyANewerPackage_data();
    void showsOnlyANewerPackage();
    void followsAPreparationThatEndsLater();
    void notifyIsStoredAtOnce();
    void handOver_data();
    void handOver();
    void noReadyPackageStartsNothing();

private:
    // A service that has finished preparing the package at `path`.
    std::unique_ptr<UpdateService> preparedService(const QString &path);
    // Returns while the preparation may still be running, for tests that look at the dialog in
    // that state.
    std::unique_ptr<UpdateService> startedService(const QString &path);
    void serve(const QString &path, const QVector<Entry> &entries);
    bool storedNotify() const;

    // Holds the program folder, the service's work folder and the prompt files. It outlives the
    // single test functions, so a file left by one data row is still there for the next.
    QTemporaryDir m_dir;
    TestHttpServer m_server;
    TestPackages::Signer m_signer;
};

void TestUpdateDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Requests must reach the test server directly, whatever proxy the machine has configured.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // The program lives in "app/bin": the installation root is "app".
    const QString programFolder = m_dir.filePath(QStringLiteral("app/bin"));
    QVERIFY(QDir().mkpath(programFolder + QStringLiteral("/configuration")));
    // Set before the settings manager is first asked for below, so that the run works on the
    // temporary folder and not on the folder of the test binary.
    setApplicationDirOverride(programFolder);
    Controls::initResources();
    // All expectations of "newer" below rest on this number; if it changes, the package versions
    // 1.0.8, 1.0.9 and 1.0.10 have to move with it.
    QCOMPARE(SettingsManager::instance()->guiVersion(), QStringLiteral("1.0.8"));
    QVERIFY(m_server.start());

    // Its maintenance tool notes how it was started (handoverfixture.h).
    QVector<Entry> newer = TestPackages::standardEntries("1.0.9");
    // The tool is replaced by position, so this first makes sure that the third entry is still the
    // tool.
    QVERIFY(newer.at(2).path.endsWith(QStringLiteral("/bin/maintenance")));
    newer[2].data = HandOverFixture::recordingToolScript();
    serve(QStringLiteral("/newer/Corvalis.zip"), newer);
    serve(QStringLiteral("/same/Corvalis.zip"), TestPackages::standardEntries("1.0.8"));
    QVector<Entry> withoutNote = TestPackages::standardEntries("1.0.10");
    withoutNote.removeAt(1);
    QVERIFY(!withoutNote.at(0).path.endsWith(QStringLiteral("releasenote.txt")));
    serve(QStringLiteral("/no-note/Corvalis.zip"), withoutNote);
}

void TestUpdateDialog::cleanupTestCase()
{
    setApplicationDirOverride(QString());
}

void TestUpdateDialog::serve(const QString &path, const QVector<Entry> &entries)
{
    const QByteArray package = TestPackages::zipWithKZip(entries);
    // The signature covers the finished zip bytes, and startedService gives the service the public
    // half of the same key. Zipping the entries a second time for signing could give other bytes.
    m_server.servePackage(path, package, m_signer.sign(package));
}

std::unique_ptr<UpdateService> TestUpdateDialog::startedService(const QString &path)
{
    // The address has to be stored before the service is constructed, because construction starts
    // the preparation and there is no later call that passes the path. Each call overwrites the
    // address of the one before.
    QSettings settings(configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Update/url"), m_server.url(path));
    settings.sync();
    Update::PreparationOptions options;
    options.publicKey = m_signer.publicKey();
    options.workBase = m_dir.filePath(QStringLiteral("data"));
    return std::make_unique<UpdateService>(options);
}

// Null means that no end was signalled within 30 seconds. A preparation that ends in an error also
// emits downloadFinished and yields a service, so callers that need a usable package must ask
// isValid() as well.
std::unique_ptr<UpdateService> TestUpdateDialog::preparedService(const QString &path)
{
    auto service = startedService(path);
    // The spy is connected before control returns to the event loop, so the signal of an early end
    // is not missed.
    QSignalSpy finished(service.get(), &UpdateService::downloadFinished);
    if (!finished.wait(30000))
        return nullptr;
    return service;
}

bool TestUpdateDialog::storedNotify() const
{
    // Opens the settings anew on each call instead of asking the dialog. A missing key reads as
    // false.
    return QSettings(configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat)
        .value(QStringLiteral("Update/notify"))
        .toBool();
}

void TestUpdateDialog::versionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("groups");
    // Each run of digits is one group and everything between is a separator, so the 2 of "beta2"
    // becomes a fourth group.
    QTest::newRow("beta") << "1.0.10-beta2" << QStringList {"1", "0", "10", "2"};
    // Leading zeros go, but a group of zeros keeps one: "007" gives "7" and "00" gives "0".
    QTest::newRow("leading zeros") << "v007.00" << QStringList {"7", "0"};
    QTest::newRow("no digits") << "abc" << QStringList {};
    QTest::newRow("empty") << "" << QStringList {};
}

void TestUpdateDialog::versionNumbers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, groups);
    QCOMPARE(Update::parseVersionNumbers(text), groups);
}

void TestUpdateDialog::versionOrder_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    // Compared as text, "1.0.10" would come before "1.0.8", since '1' sorts before '8'.
    QTest::newRow("10 after 8, not as text") << "1.0.10"
                                             << "1.0.8" << true;
    QTest::newRow("same") << "1.0.8"
                          << "1.0.8" << false;
    QTest::newRow("older") << "1.0.7"
                           << "1.0.8" << false;
    // The second group decides, 1 against 0, so the missing third group does not matter.
    QTest::newRow("shorter but newer") << "1.1"
                                       << "1.0.8" << true;
    QTest::newRow("a fourth group") << "1.0.8.1"
                                    << "1.0.8" << true;
    QTest::newRow("a fourth group on the running side") << "1.0.8"
                                                        << "1.0.8.1" << false;
    QTest::newRow("zero fourth group") << "1.0.8.0"
                                       << "1.0.8" << false;
    // The groups are 1, 0, 9, 2 against 1, 0, 9, so the beta ranks above the plain version with
    // the same number.
    QTest::newRow("beta number counts") << "1.0.9-beta2"
                                        << "1.0.9" << true;
    QTest::newRow("leading zeros") << "1.0.010"
                                   << "1.0.9" << true;
    QTest::newRow("prefix letters ignored") << "v2"
                                            << "1.9.9" << true;
    // Both second groups exceed the 64-bit integer range, and as a double 99999999999999999999
    // rounds up to the other value and they would look equal. The groups have to be compared as
    // digit strings, where the longer one wins.
    QTest::newRow("groups of twenty digits") << "1.100000000000000000000"
                                             << "1.99999999999999999999" << true;
    QTest::newRow("groups of twenty digits, older") << "1.99999999999999999998"
                                                    << "1.99999999999999999999" << false;
    // Without a digit on either side there are no groups to compare, and the texts themselves
    // decide.
    QTest::newRow("no digits: text order") << "abd"
                                           << "abc" << true;
    QTest::newRow("no digits: letter case ignored") << "ABC"
                                                    << "abc" << false;
    QTest::newRow("no digits: older text") << "ABC"
                                           << "abd" << false;
    QTest::newRow("empty package version") << ""
                                           << "1.0.8" << false;
}

void TestUpdateDialog::versionOrder()
{
    QFETCH(QString, latest);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(Update::isNewerVersion(latest, current), newer);
}

void TestUpdateDialog::formHasItsNamesAndSizes()
{
    // A null service is a permitted state: the dialog still shows the running version, with "-" as
    // the latest one and Update disabled.
    UpdateDialog dialog(nullptr);
    QCOMPARE(dialog.objectName(), QStringLiteral("UpdateDialog"));
    QCOMPARE(dialog.contentWidget()->objectName(), QStringLiteral("updateContentWidget"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Update"));
    // Equal minimum and maximum sizes make the dialog impossible to resize.
    QCOMPARE(dialog.minimumSize(), QSize(700, 400));
    QCOMPARE(dialog.maximumSize(), QSize(700, 400));
    QCOMPARE(child<QPushButton>(&dialog, "m_pCloseButton")->size(), QSize(25, 25));
    for (const char *name : {"infoGroupBox", "releaseNoteGroupBox"})
        QCOMPARE(child<QWidget>(&dialog, name)->minimumWidth(), 600);
    QCOMPARE(child<QLabel>(&dialog, "softwareTitleLabel")->text(), QStringLiteral("    Corvalis"));
    QCOMPARE(child<QLabel>(&dialog, "softwareVersion")->text(), QStringLiteral("1.0.8"));
    QCOMPARE(latestText(dialog), QStringLiteral("-"));
    QVERIFY(child<QPlainTextEdit>(&dialog, "releaseNote")->isReadOnly());
    QPushButton *update = updateButton(dialog);
    QVERIFY(!update->isEnabled());
    // An auto-default button in a QDialog can be pressed by Enter; these two checks keep the
    // update from being started that way.
    QVERIFY(!update->autoDefault());
    QVERIFY(!update->isDefault());
    QCOMPARE(update->minimumHeight(), 37);
    QCOMPARE(update->maximumHeight(), 37);
    QCOMPARE(child<QCheckBox>(&dialog, "autoCheckUpdates")->text(), QStringLiteral("Notify"));
}

void TestUpdateDialog::showsOnlyANewerPackage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("withNote");
    // The empty note then says that the check failed, and why.
    QTest::addColumn<bool>("failed");

    QTest::newRow("newer") << "/newer/Corvalis.zip"
                           << "1.0.9" << true << false;
    // This package is built from the same standard entries as the newer one and prepares without
    // error, yet neither its version nor its note may appear.
    QTest::newRow("the running version") << "/same/Corvalis.zip"
                                         << "-" << false << false;
    QTest::newRow("newer, without release note") << "/no-note/Corvalis.zip"
                                                 << "1.0.10" << false << false;
    // Nothing is served under this path, so the download fails. The service still reports its end,
    // and the dialog has to show the reason.
    QTest::newRow("preparation failed") << "/missing/Corvalis.zip"
                                        << "-" << false << true;
}

void TestUpdateDialog::showsOnlyANewerPackage()
{
    QFETCH(QString, path);
    QFETCH(QString, latest);
    QFETCH(bool, withNote);
    QFETCH(bool, failed);

    const auto service = preparedService(path);
    QVERIFY(service);
    // The preparation is already over when the dialog is created, so no signal will follow and the
    // dialog has to take its state from the service itself.
    UpdateDialog dialog(service.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(latestText(dialog), latest);
    // "-" stands for "nothing to offer", and the button must agree with it: with 1.0.9 it is
    // enabled, with "-" it is not.
    QCOMPARE(updateButton(dialog)->isEnabled(), latest != QLatin1String("-"));
    auto *noteField = child<QPlainTextEdit>(&dialog, "releaseNote");
    const QString note = noteField->toPlainText();
    QCOMPARE(note.startsWith(QStringLiteral("Faster readings.")), withNote);
    if (!withNote)
        QVERIFY(note.isEmpty());
    const QString reason = service->packetSpec()->error();
    QCOMPARE(reason.isEmpty(), !failed);
    QCOMPARE(noteField->placeholderText(),
             failed ? QStringLiteral("The check for updates failed: ") + reason : QString());
    // And it is seen: an empty note shows nothing else.
    if (note.isEmpty())
        QCOMPARE(inkedPixels(noteField) > 0, failed);
    QVERIFY(!child<QLabel>(&dialog, "checkingLabel")->isVisible());
}

void TestUpdateDialog::followsAPreparationThatEndsLater()
{
    const QByteArray package = TestPackages::standardPackage(QStringLiteral("1.0.9"));
    TestHttpServer::Response held;
    held.body = package;
    // The package is held back until release() is called, while the signature below is answered
    // normally. This keeps the service busy for as long as the test needs.
    held.mode = TestHttpServer::Response::Held;
    m_server.setResponse(QStringLiteral("/later/Corvalis.zip"), held);
    TestHttpServer::Response signature;
    signature.body = m_signer.sign(package);
    m_server.setResponse(QStringLiteral("/later/Corvalis.zip.sig"), signature);

    const auto service = startedService(QStringLiteral("/later/Corvalis.zip"));
    QVERIFY(service->isBusy());
    UpdateDialog dialog(service.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Waits until the request has arrived, so that the checks below see the dialog during a
    // download and not before it.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().contains(QStringLiteral("/later/Corvalis.zip")),
                             30000);
    QCOMPARE(latestText(dialog), QStringLiteral("-"));
    QVERIFY(!updateButton(dialog)->isEnabled());
    // Nothing to see yet, but the dialog says why.
    auto *checking = child<QLabel>(&dialog, "checkingLabel");
    QVERIFY(checking);
    QVERIFY(checking->isVisible());
    QCOMPARE(checking->text(), QStringLiteral("Checking for updates..."));

    m_server.release();
    // The checks after this do not wait: once the service is no longer busy, the dialog must
    // already show the result.
    QTRY_VERIFY_WITH_TIMEOUT(!service->isBusy(), 30000);
    QCOMPARE(latestText(dialog), QStringLiteral("1.0.9"));
    QVERIFY(updateButton(dialog)->isEnabled());
    QVERIFY(!checking->isVisible());
}

void TestUpdateDialog::notifyIsStoredAtOnce()
{
    {
        // The inner block destroys this dialog before the next one is built, so the second can
        // know the choice only from what was stored.
        UpdateDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *notify = child<QCheckBox>(&dialog, "autoCheckUpdates");
        QVERIFY(!notify->isChecked());
        // A check box may react only over its indicator and text, not over its full width. A click
        // 8 pixels from the left edge lands on the indicator; the centre of a stretched box could
        // miss.
        QTest::mouseClick(notify, Qt::LeftButton, {}, QPoint(8, notify->height() / 2));
        QVERIFY(notify->isChecked());
        // In the file while the dialog is still open.
        QVERIFY(storedNotify());
    }
    UpdateDialog reopened(nullptr);
    reopened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reopened));
    auto *notify = child<QCheckBox>(&reopened, "autoCheckUpdates");
    QVERIFY(notify->isChecked());
    // Besides testing the way back, this leaves the setting off for whatever test reads the same
    // file next.
    QTest::mouseClick(notify, Qt::LeftButton, {}, QPoint(8, notify->height() / 2));
    QVERIFY(!storedNotify());
}

void TestUpdateDialog::handOver_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("tamper"); // what a process of the user does to the tool
    QTest::addColumn<QString>("answer"); // the user's answer to the password prompt
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("quits");

    const QString failed
        = QStringLiteral("Failed to start maintenance with administrator privileges.");
    // The prompt would say yes here, but the user's "no" to the dialog's own question comes first,
    // so it must not be asked at all.
    QTest::newRow("not confirmed") << false << ""
                                   << "accept" << false << "" << 0;
    QTest::newRow("rights refused") << true << ""
                                    << "decline" << true << failed << 0;
    QTest::newRow("no authentication agent") << true << ""
                                             << "fail" << true << failed << 0;
    QTest::newRow("started") << true << ""
                             << "accept" << true << "" << 1;
    // For this row and the next three the tool is already different when Update is pressed. It
    // must be refused before any password is asked for, hence prompted is false although a warning
    // is expected.
    QTest::newRow("tool replaced") << true << "replace"
                                   << "accept" << false << failed << 0;
    QTest::newRow("tool grown by a byte") << true << "append"
                                          << "accept" << false << failed << 0;
    // The link leads to the very same bytes, so a comparison of size or content alone would accept
    // it. The path must still be a regular file.
    QTest::newRow("tool replaced by a link to its own copy") << true << "link"
                                                             << "accept" << false << failed << 0;
    QTest::newRow("tool removed") << true << "remove"
                                  << "accept" << false << failed << 0;
    // Here the tool is intact when the prompt opens and changes before the answer. The password is
    // accepted, but the changed tool must still not run, so one check before the prompt is not
    // enough.
    QTest::newRow("tool changed while the password is asked") << true << "append while asked"
                                                              << "accept" << true << failed << 0;
}

void TestUpdateDialog::handOver()
{
    QFETCH(bool, confirm);
    QFETCH(QString, tamper);
    QFETCH(QString, answer);
    QFETCH(bool, prompted);
    QFETCH(QString, warning);
    QFETCH(int, quits);

    const auto service = preparedService(QStringLiteral("/newer/Corvalis.zip"));
    QVERIFY(service);
    QVERIFY(service->isValid());
    UpdateDialog dialog(service.get());
    dialog.setElevatedStartSetup(HandOverFixture::unprivilegedSetup());
    const QString prompts = m_dir.filePath(QStringLiteral("prompts.log"));
    const QString answered = m_dir.filePath(QStringLiteral("answered"));
    // Both files survive from the row before. An old prompt log would count as a new prompt, and
    // an old "answered" file would release the held prompt too early.
    QFile::remove(prompts);
    QFile::remove(answered);
    // Set before the click, because a child process receives the environment as it is at its
    // start.
    qputenv("STANDIN_PKEXEC_LOG", QFile::encodeName(prompts));
    qputenv("STANDIN_PKEXEC_ANSWER", answer.toLatin1());
    // In this row the prompt keeps its answer back until the "answered" file appears, which gives
    // the test time to change the tool.
    const bool changeWhileAsked = tamper == QLatin1String("append while asked");
    if (changeWhileAsked)
        qputenv("STANDIN_PKEXEC_HOLD", QFile::encodeName(answered));
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard clears the
    // variables on that path too, so they do not leak into the next row.
    const auto restore = qScopeGuard([] {
        qunsetenv("STANDIN_PKEXEC_LOG");
        qunsetenv("STANDIN_PKEXEC_ANSWER");
        qunsetenv("STANDIN_PKEXEC_HOLD");
    });
    QSignalSpy quit(&dialog, &UpdateDialog::quitRequested);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(updateButton(dialog)->isEnabled());

    // Between the preparation and the press of Update.
    const QString tool = service->maintenancePath();
    QFile toolFile(tool);
    QVERIFY(toolFile.open(QIODevice::ReadOnly));
    const QByteArray checked = toolFile.readAll();
    toolFile.close();
    const QString copy = tool + QStringLiteral(".copy");
    if (tamper == QLatin1String("replace")) {
        QVERIFY(QFile::remove(tool));
        QVERIFY(HandOverFixture::writeTool(tool, "#!/bin/sh\necho replaced\n"));
    } else if (tamper == QLatin1String("append")) {
        // One more newline leaves the script's behaviour as it was; the row shows that any changed
        // byte counts, not just a harmful one.
        QVERIFY(toolFile.open(QIODevice::Append));
        QCOMPARE(toolFile.write("\n"), qint64(1));
        toolFile.close();
    } else if (tamper == QLatin1String("link")) {
        QVERIFY(QFile::rename(tool, copy));
        QVERIFY(QFile::link(copy, tool));
        // size() follows the link, so this confirms that the link resolves to the full original
        // content.
        QCOMPARE(QFile(tool).size(), qint64(checked.size()));
    } else if (tamper == QLatin1String("remove")) {
        QVERIFY(QFile::remove(tool));
    }

    QString question;
    QString questionTitle;
    // Has to be armed before the click: the question is modal, and the click does not return until
    // it has been answered.
    ModalDriver::whenModal<MessageDialog>([&](MessageDialog *box) {
        questionTitle = box->windowTitle();
        question = box->contentWidget()->findChild<QLabel *>()->text();
        if (confirm)
            box->accept();
        else
            box->reject();
    });
    // Any warning box is read and closed; this timer dies with the test.
    QString warned;
    QString warnedTitle;
    // The warning can come inside the click, when the tool is refused at once, or later, after the
    // prompt's answer. Polling every 20 ms covers both. The timer is declared after the strings
    // its lambda writes to, so it is destroyed before them.
    QTimer warningReader;
    warningReader.setInterval(20);
    connect(&warningReader, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            warned = box->text();
            warnedTitle = box->windowTitle();
            box->accept();
        }
    });
    warningReader.start();

    QTest::mouseClick(updateButton(dialog), Qt::LeftButton);
    QCOMPARE(questionTitle, QStringLiteral("Info"));
    QCOMPARE(question,
             QStringLiteral("The application will close and the update will start. Continue?"));
    // The prompt's answer comes while the dialog waits, taking no input.
    if (prompted) {
        QVERIFY(!dialog.isEnabled());
        if (changeWhileAsked) {
            // The order matters: first wait until the prompt is up, then change the tool, and
            // create the "answered" file last. Changed any earlier, the tool would be refused
            // before the prompt; any later, the answer could overtake the change.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(prompts), 30000);
            QVERIFY(toolFile.open(QIODevice::Append));
            QCOMPARE(toolFile.write("\n"), qint64(1));
            toolFile.close();
            QFile answer(answered);
            QVERIFY(answer.open(QIODevice::WriteOnly));
        }
        // Either outcome ends the wait. Rows without a prompt skip it, so their warning must have
        // been shown and closed by the time the click returned.
        QTRY_VERIFY_WITH_TIMEOUT(!warned.isEmpty() || !quit.isEmpty(), 30000);
    }
    QCOMPARE(QFile::exists(prompts), prompted);
    QCOMPARE(warned, warning);
    if (!warning.isEmpty())
        QCOMPARE(warnedTitle, QStringLiteral("Update"));
    QCOMPARE(quit.size(), quits);

    // The recording script writes this file beside itself. One row runs the tool and five later
    // rows must find no such file, so each preparation has to provide a tool folder without old
    // records.
    const QString ran = QFileInfo(tool).absolutePath() + QStringLiteral("/ran.txt");
    if (quits) {
        // The tool runs in its own folder with the three arguments.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 30000);
        QFile record(ran);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'));
        // The first line is the working folder, followed by the updater path, the prepared
        // application folder and the installation root. The brackets show where each argument
        // begins and ends. The root is "app", the parent of the program folder "app/bin".
        QCOMPARE(lines.mid(0, 4),
                 QStringList({QFileInfo(tool).absolutePath(),
                              QLatin1Char('[') + service->updaterPath() + QLatin1Char(']'),
                              QLatin1Char('[') + service->appFolder() + QLatin1Char(']'),
                              QLatin1Char('[') + QDir::cleanPath(m_dir.filePath("app"))
                                  + QLatin1Char(']')}));
        QCOMPARE(QFileInfo(tool).absolutePath(), service->appFolder() + QStringLiteral("/bin"));
    } else {
        QVERIFY(!QFile::exists(ran));
    }
    // Declined or failed, the dialog stays ready for another try.
    QVERIFY(dialog.isEnabled() || quits);
    // After a successful start the button stays disabled, so a second press cannot start the tool
    // again while the program is closing.
    QCOMPARE(updateButton(dialog)->isEnabled(), quits == 0);
}

void TestUpdateDialog::noReadyPackageStartsNothing()
{
    const auto failed = preparedService(QStringLiteral("/missing/Corvalis.zip"));
    QVERIFY(failed);
    const QString prompts = m_dir.filePath(QStringLiteral("prompts.log"));
    QFile::remove(prompts);
    qputenv("STANDIN_PKEXEC_LOG", QFile::encodeName(prompts));
    const auto restore = qScopeGuard([] { qunsetenv("STANDIN_PKEXEC_LOG"); });
    // Two ways to have nothing ready: no service at all, and one whose preparation ended in an
    // error.
    for (UpdateService *service : {static_cast<UpdateService *>(nullptr), failed.get()}) {
        UpdateDialog dialog(service);
        dialog.setElevatedStartSetup(HandOverFixture::unprivilegedSetup());
        QString warned;
        ModalDriver::whenModal<QMessageBox>([&](QMessageBox *box) {
            warned = box->text();
            box->accept();
        });
        // Called directly because the button is disabled in both cases and a click would do
        // nothing. The call has to check for itself and warn before any prompt, which the absent
        // log confirms.
        dialog.executeUpdate();
        QCOMPARE(warned, QStringLiteral("No valid update package is ready."));
        QVERIFY(!QFile::exists(prompts));
    }
}

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
