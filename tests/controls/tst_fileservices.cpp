/*
 * Drives the open and save file services through real modal QFileDialogs and checks the dialog
 * setup, the callbacks run and the path reported afterwards. Each dialog test first arms
 * ModalDriver with a lambda that will act as the user, then calls open() or save(), which blocks
 * until the dialog closes. Outcomes are collected in locals captured by reference and compared
 * once the call has returned. The tests share one temporary folder and the two service singletons,
 * so a selection made in one test is still held by the service when the next one starts.
 */
#include "modaldriver.h"
#include "openfileservice.h"
#include "savefileservice.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY returns from the enclosing function on failure, which is why this helper returns void.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<PowerMeterState/>\n");
}

// Makes both sides of a path comparison absolute and free of redundant parts, so that "dir/./sub"
// and "dir/sub" compare equal. The path need not exist, and symbolic links are not resolved.
QString cleaned(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Looks up the name field by the object name Qt gives it inside its own widget-based dialog. The
// result is null if the dialog has no such child.
QLineEdit *fileNameEdit(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

} // namespace

class TestFileServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nameFilters();
    void openAcceptedFileReturnsItsPath();
    void openFolder();
    void openCancelledRunsOnlyTheRejectedCallback_data();
    void openCancelledRunsOnlyTheRejectedCallback();
    void openTakesARelativeFolderAgainstTheWorkingDirectory();
    void secondRequestReplacesTheFirstDialog();
    void saveProposesTheNameAndAddsTheSuffix();
    void saveCancelledRunsNothing();
    void saveOverAnExistingFileAsksFirst();

private:
    QTemporaryDir m_configHome;
    // Shared by the tests and deleted with the test object. state_1.xml in it must survive all of
    // them, since both the open tests and the overwrite test choose it.
    QTemporaryDir m_dir;
};

// QtTest runs this once before the other slots and skips them if it fails, so they can rely on the
// folder and its files without checking.
void TestFileServices::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The file dialog reads and writes its history in the user's settings;
    // keep both away from the real ones.
    QVERIFY(m_configHome.isValid());
    // Has to happen before the first file dialog is created, because Qt looks the settings
    // location up when it first needs it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
    touch(m_dir.filePath(QStringLiteral("state_1.xml")));
    touch(m_dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));

    // Before any request of this process, whichever functions run after.
    QCOMPARE(OpenFileService::instance()->selectedFile(), QString());
    QCOMPARE(SaveFileService::instance()->selectedFile(), QString());
    QCOMPARE(OpenFileService::instance(), OpenFileService::instance());
    QCOMPARE(SaveFileService::instance(), SaveFileService::instance());
}

void TestFileServices::nameFilters()
{
    // Every extension is followed by a blank, the last one included, so one entry gives "(*.xml )"
    // and an empty list gives just the brackets.
    QCOMPARE(OpenFileService::nameFilter({"xml"}), QStringLiteral("(*.xml )"));
    QCOMPARE(OpenFileService::nameFilter({"xml", "ini"}), QStringLiteral("(*.xml *.ini )"));
    QCOMPARE(OpenFileService::nameFilter({}), QStringLiteral("()"));
    QCOMPARE(SaveFileService::nameFilter(QStringLiteral("xml")), QStringLiteral("xml(*.xml)"));
}

void TestFileServices::openAcceptedFileReturnsItsPath()
{
    const QString chosen = m_dir.filePath(QStringLiteral("state_1.xml"));
    QStringList log;
    bool gaveUp = false;
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            log << "shown";
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Please select file"));
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->nameFilters(), QStringList {"(*.xml )"});
            QVERIFY(!dialog->testOption(QFileDialog::ShowDirsOnly));
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
            QCOMPARE(cleaned(dialog->directory().path()), cleaned(m_dir.path()));
            dialog->selectFile(chosen);
            // QFileDialog declares accept() protected while QDialog has it public. The cast makes
            // the call compile, and virtual dispatch still runs the file dialog's own checks.
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    // The first argument picks the kind of request: 0 asks for an existing file, 1 for a folder as
    // in openFolder().
    OpenFileService::instance()->open(
        0, m_dir.path(), QStringLiteral("xml"), [&] { log << "accepted"; },
        [&] { log << "rejected"; });
    log << "returned";
    QVERIFY(!gaveUp);
    // The order shows that the callback runs before open() returns, which is what lets the lambdas
    // refer to locals of this function.
    QCOMPARE(log, QStringList({"shown", "accepted", "returned"}));
    QCOMPARE(cleaned(OpenFileService::instance()->selectedFile()), cleaned(chosen));
}

void TestFileServices::openFolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("sub"));
    QStringList log;
    bool gaveUp = false;
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Please select folder"));
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
            // Nothing is selected first, so accepting yields the folder the dialog was opened in.
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    OpenFileService::instance()->open(
        1, folder, QStringList {"xml"}, [&] { log << "accepted"; }, [&] { log << "rejected"; });
    QVERIFY(!gaveUp);
    QCOMPARE(log, QStringList {"accepted"});
    QCOMPARE(cleaned(OpenFileService::instance()->selectedFile()), cleaned(folder));
}

void TestFileServices::openCancelledRunsOnlyTheRejectedCallback_data()
{
    QTest::addColumn<bool>("withRejectedCallback");
    QTest::newRow("rejected callback set") << true;
    QTest::newRow("rejected callback empty") << false;
}

void TestFileServices::openCancelledRunsOnlyTheRejectedCallback()
{
    QFETCH(bool, withRejectedCallback);
    QStringList log;
    bool gaveUp = false;
    ModalDriver::whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }, &gaveUp);
    // Stays empty in the second row. Cancelling must then run neither callback and leave the log
    // empty.
    OpenFileService::Callback rejected;
    if (withRejectedCallback)
        rejected = [&] {
            log << "rejected";
        };
    OpenFileService::instance()->open(
        0, m_dir.path(), QStringLiteral("xml"), [&] { log << "accepted"; }, rejected);
    QVERIFY(!gaveUp);
    QCOMPARE(log, withRejectedCallback ? QStringList {"rejected"} : QStringList());
}

void TestFileServices::openTakesARelativeFolderAgainstTheWorkingDirectory()
{
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QString shownIn;
    bool gaveUp = false;
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            shownIn = dialog->directory().path();
            dialog->reject();
        },
        &gaveUp);
    OpenFileService::instance()->open(0, QStringLiteral("sub"), QStringLiteral("xml"), {}, {});
    // The working directory belongs to the whole process. It is restored before any further check,
    // because a failing QVERIFY would return early and leave later tests in the wrong folder.
    QDir::setCurrent(previous);
    QVERIFY(!gaveUp);
    // Runs after the restore, so a path that was still relative would be resolved against the
    // previous directory and not match.
    QCOMPARE(cleaned(shownIn), cleaned(m_dir.filePath(QStringLiteral("sub"))));
}

void TestFileServices::secondRequestReplacesTheFirstDialog()
{
    // QPointer turns null when its dialog is destroyed, so it can tell a hidden dialog from a
    // deleted one.
    QPointer<QFileDialog> first;
    bool gaveUp = false;
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            first = dialog;
            dialog->reject();
        },
        &gaveUp);
    OpenFileService::instance()->open(0, m_dir.path(), QStringLiteral("xml"), {}, {});
    QVERIFY(first);
    // A finished dialog is hidden but still exists after open() returns; it is the next request
    // that disposes of it.
    QVERIFY(first->isHidden());

    const QString chosen = m_dir.filePath(QStringLiteral("state_1.xml"));
    bool firstGoneWhileSecondOpen = false;
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            // Sampled while the second dialog is up, since a check after open() could not tell
            // when the first one went away.
            firstGoneWhileSecondOpen = first.isNull();
            dialog->selectFile(chosen);
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    OpenFileService::instance()->open(1, m_dir.filePath(QStringLiteral("sub")),
                                      QStringLiteral("xml"), {}, {});
    QVERIFY(!gaveUp);
    QVERIFY(firstGoneWhileSecondOpen);
    QCOMPARE(cleaned(OpenFileService::instance()->selectedFile()), cleaned(chosen));
}

void TestFileServices::saveProposesTheNameAndAddsTheSuffix()
{
    QStringList log;
    QString proposed;
    bool gaveUp = false;
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Save State"));
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->nameFilters(), QStringList {"xml(*.xml)"});
            QCOMPARE(dialog->defaultSuffix(), QStringLiteral("xml"));
            QCOMPARE(cleaned(dialog->directory().path()), cleaned(m_dir.path()));
            QLineEdit *name = fileNameEdit(dialog);
            QVERIFY(name);
            // Read before the text is replaced, to capture the name passed to save(), which
            // appears without a suffix.
            proposed = name->text();
            name->setText(QStringLiteral("bench run"));
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    SaveFileService::instance()->save(QStringLiteral("Save State"), QStringLiteral("state_7"),
                                      QStringLiteral("xml"), m_dir.path(),
                                      [&] { log << "accepted"; });
    QVERIFY(!gaveUp);
    QCOMPARE(proposed, QStringLiteral("state_7"));
    QCOMPARE(log, QStringList {"accepted"});
    // "bench run" was typed without an extension, and the default suffix turns it into "bench
    // run.xml".
    QCOMPARE(cleaned(SaveFileService::instance()->selectedFile()),
             cleaned(m_dir.filePath(QStringLiteral("bench run.xml"))));
}

void TestFileServices::saveCancelledRunsNothing()
{
    QStringList log;
    bool gaveUp = false;
    ModalDriver::whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }, &gaveUp);
    SaveFileService::instance()->save(QStringLiteral("Save State"), QStringLiteral("state_8"),
                                      QStringLiteral("xml"), m_dir.path(),
                                      [&] { log << "accepted"; });
    QVERIFY(!gaveUp);
    QVERIFY(log.isEmpty());
}

void TestFileServices::saveOverAnExistingFileAsksFirst()
{
    const QString existing = m_dir.filePath(QStringLiteral("state_1.xml"));
    QStringList log;
    bool gaveUp = false;
    // Arms the reply to the next overwrite question. The button is captured by value because this
    // call returns before the message box appears, when its parameter no longer exists.
    const auto answer = [&](QMessageBox::StandardButton button) {
        ModalDriver::whenModal<QMessageBox>(
            [&log, button](QMessageBox *question) {
                log << QStringLiteral("asked");
                question->button(button)->click();
            },
            &gaveUp);
    };
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            // Typed without its extension: the suffix makes it the existing file.
            fileNameEdit(dialog)->setText(QStringLiteral("state_1"));
            // Must be armed before accept(), which blocks in the question until it is answered.
            answer(QMessageBox::No);
            static_cast<QDialog *>(dialog)->accept();
            // Answering No returns from accept() with the file dialog still open, so the same
            // dialog can be accepted again.
            QVERIFY(dialog->isVisible());
            answer(QMessageBox::Yes);
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    SaveFileService::instance()->save(QStringLiteral("Save State"), QStringLiteral("state_9"),
                                      QStringLiteral("xml"), m_dir.path(),
                                      [&] { log << QStringLiteral("accepted"); });
    QVERIFY(!gaveUp);
    // One question for No, one for Yes, and a single accepted callback, which follows the Yes.
    QCOMPARE(log, QStringList({"asked", "asked", "accepted"}));
    QCOMPARE(cleaned(SaveFileService::instance()->selectedFile()), cleaned(existing));
}

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFileServices)
#include "tst_fileservices.moc"
