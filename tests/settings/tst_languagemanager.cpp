// The language manager with the application object: the workbook looked for
// in the configuration folder, the translator installed, retried while the
// workbook is missing, and the signal only for a change. One process-wide
// manager: every test starts it without a workbook and builds the state it
// needs itself.

#include "configdir.h"
#include "languagemanager.h"
#include "languageworkbookwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Asks the application object, so it also tests that the translator is installed. The context
// appears in no workbook here, yet texts are found: the lookup goes by source text alone. Without
// a translation Qt returns the source.
QString translated(const char *source)
{
    return QCoreApplication::translate("AnyContext", source);
}

const QRegularExpression
    missingWorkbook("^Language workbook not found: .*configuration/Language.xlsx");

} // namespace

class TestLanguageManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingWorkbookWarnsAtEveryCall();
    void workbookAppearingLaterIsLoaded();
    void sameLanguageTwiceDoesNothing();
    void changeOfLanguage();
    void workbookWithoutLanguagesIsReadAgain();
    void loadLanguageFile();
    void qtWidgetsSpeakTheChosenLanguage_data();
    void qtWidgetsSpeakTheChosenLanguage();

private:
    QString workbookPath() const { return m_dir.filePath("configuration/Language.xlsx"); }
    // The configuration folder's workbook with Chinese and Russian texts.
    bool writeChineseAndRussian() const
    {
        return writeLanguageWorkbook(
            workbookPath(),
            {{"Texts",
              {{"Remark", "source", "English", "zh_CN", "ru"},
               {"", "Localization", "English", "中文", "Русский"},
               {"DeviceLogManager", "Error", "Error", "错误", "Ошибка"}}}});
    }

    // Deleted with its contents when the test object goes, so the folder outlives all the steps.
    QTemporaryDir m_dir;
};

void TestLanguageManager::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Must come before the first setLanguage(), which otherwise would look beside the real
    // program. The folder is created without a workbook, as the first step needs.
    setApplicationDirOverride(m_dir.path());
    QVERIFY(QDir(m_dir.path()).mkpath("configuration"));
}

// No workbook loaded and none in the configuration folder: a workbook
// without languages unloads the one before.
void TestLanguageManager::init()
{
    QFile::remove(workbookPath());
    const QString noLanguages = m_dir.filePath("reset.xlsx");
    QVERIFY(writeLanguageWorkbook(noLanguages, {{"Texts", {{"source", "Remark"}}}}));
    LanguageManager::instance()->loadLanguageFile(noLanguages);
    QVERIFY(!LanguageManager::instance()->isWorkbookLoaded());
    // Nor is Qt's catalogue of the language before left behind.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
}

void TestLanguageManager::missingWorkbookWarnsAtEveryCall()
{
    LanguageManager *manager = LanguageManager::instance();
    QSignalSpy changed(manager, &LanguageManager::languageChanged);

    QTest::ignoreMessage(QtWarningMsg, missingWorkbook);
    manager->setLanguage("zh_CN");
    QTest::ignoreMessage(QtWarningMsg, missingWorkbook);
    manager->setLanguage("zh_CN");

    QVERIFY(!manager->isWorkbookLoaded());
    QCOMPARE(manager->language(), QString("zh_CN"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(translated("Error"), QString("Error"));
}

void TestLanguageManager::workbookAppearingLaterIsLoaded()
{
    LanguageManager *manager = LanguageManager::instance();
    QTest::ignoreMessage(QtWarningMsg, missingWorkbook);
    manager->setLanguage("zh_CN");
    QVERIFY(writeChineseAndRussian());
    QSignalSpy changed(manager, &LanguageManager::languageChanged);

    // The same name as before, but now the workbook loads: it is applied.
    manager->setLanguage("zh_CN");
    QVERIFY(manager->isWorkbookLoaded());
    QCOMPARE(manager->translator().currentLanguage(), QString("zh_CN"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(translated("Error"), QString("错误"));
    QCOMPARE(translated("not in the workbook"), QString("not in the workbook"));
}

void TestLanguageManager::sameLanguageTwiceDoesNothing()
{
    LanguageManager *manager = LanguageManager::instance();
    QVERIFY(writeChineseAndRussian());
    manager->setLanguage("zh_CN");
    QCOMPARE(translated("Error"), QString("错误"));
    QSignalSpy changed(manager, &LanguageManager::languageChanged);
    // Once loaded, the file is not read again.
    QVERIFY(QFile::remove(workbookPath()));
    manager->setLanguage("zh_CN");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(translated("Error"), QString("错误"));
}

void TestLanguageManager::changeOfLanguage()
{
    LanguageManager *manager = LanguageManager::instance();
    QVERIFY(writeChineseAndRussian());
    manager->setLanguage("zh_CN");
    QSignalSpy changed(manager, &LanguageManager::languageChanged);

    manager->setLanguage("Русский");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QString("Русский"));
    QCOMPARE(manager->language(), QString("Русский"));
    QCOMPARE(translated("Error"), QString("Ошибка"));

    // An unknown name keeps the translator's language but is the name applied.
    manager->setLanguage("de");
    QCOMPARE(changed.count(), 2);
    QCOMPARE(manager->translator().currentLanguage(), QString("ru"));
    QCOMPARE(translated("Error"), QString("Ошибка"));
}

void TestLanguageManager::workbookWithoutLanguagesIsReadAgain()
{
    LanguageManager *manager = LanguageManager::instance();
    const QString noLanguages = m_dir.filePath("nolanguages.xlsx");
    // Neither source nor Remark is a language column, so the file can be read but offers nothing
    // to translate into.
    QVERIFY(
        writeLanguageWorkbook(noLanguages, {{"Texts", {{"source", "Remark"}, {"Error", "x"}}}}));
    manager->loadLanguageFile(noLanguages);
    QVERIFY(!manager->isWorkbookLoaded());
    // The earlier workbook is dropped too: the text is the source again, not the Russian one from
    // the step before.
    QCOMPARE(translated("Error"), QString("Error"));

    // So the next call looks for the configuration folder's workbook again.
    QVERIFY(writeLanguageWorkbook(
        workbookPath(), {{"Texts", {{"source", "English", "ru"}, {"Error", "Error", "Сбой"}}}}));
    manager->setLanguage("ru");
    QVERIFY(manager->isWorkbookLoaded());
    QCOMPARE(translated("Error"), QString("Сбой"));
}

void TestLanguageManager::loadLanguageFile()
{
    LanguageManager *manager = LanguageManager::instance();
    QVERIFY(writeLanguageWorkbook(
        workbookPath(), {{"Texts", {{"source", "English", "ru"}, {"Error", "Error", "Сбой"}}}}));
    manager->setLanguage("ru");
    QSignalSpy changed(manager, &LanguageManager::languageChanged);

    // A workbook that cannot be read leaves the tables as they are.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Language workbook not found: .*missing.xlsx"));
    manager->loadLanguageFile(m_dir.filePath("missing.xlsx"));
    QCOMPARE(translated("Error"), QString("Сбой"));

    // Another workbook: its first language is current until the next change.
    const QString other = m_dir.filePath("other.xlsx");
    QVERIFY(writeLanguageWorkbook(
        other, {{"Texts", {{"source", "zh_CN", "ru"}, {"Error", "故障", "Ошибка"}}}}));
    manager->loadLanguageFile(other);
    QVERIFY(manager->isWorkbookLoaded());
    QCOMPARE(manager->translator().currentLanguage(), QString("zh_CN"));
    QCOMPARE(translated("Error"), QString("故障"));
    QCOMPARE(changed.count(), 0);
}

void TestLanguageManager::qtWidgetsSpeakTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language");
    // Qt's catalogue expected for the language, none for English.
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("Chinese") << "zh_CN"
                             << "zh_CN";
    QTest::newRow("Russian by its own name") << "Русский"
                                             << "ru";
    QTest::newRow("English") << "English"
                             << "";
}

// Texts of Qt's own widgets (here the labels of its file dialog) come in the
// chosen language from Qt's catalogue, while a text the workbook holds is
// still the workbook's, even where Qt's catalogue has one too.
void TestLanguageManager::qtWidgetsSpeakTheChosenLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, catalogue);
    QVERIFY(
        writeLanguageWorkbook(workbookPath(),
                              {{"Texts",
                                {{"Remark", "source", "English", "zh_CN", "ru"},
                                 {"", "Localization", "English", "中文", "Русский"},
                                 {"QFileDialog", "&Open", "&Open", "打开文件(&O)", "Открыть файл"},
                                 {"DeviceLogManager", "Error", "Error", "错误", "Ошибка"}}}}));
    LanguageManager *manager = LanguageManager::instance();
    // From another language, so that what the last one installed must go.
    manager->setLanguage(catalogue == QLatin1String("ru") ? "zh_CN" : "ru");
    manager->setLanguage(language);

    QString lookIn = QStringLiteral("Look in:");
    if (!catalogue.isEmpty()) {
        QTranslator qt;
        QVERIFY(qt.load(QLocale(catalogue), "qtbase", "_",
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
        lookIn = qt.translate("QFileDialog", "Look in:");
        QVERIFY(!lookIn.isEmpty());
        QVERIFY(lookIn != QLatin1String("Look in:"));
    }
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);

    const char *open = "&Open";
    const QString workbookOpen = catalogue == QLatin1String("ru") ? QStringLiteral("Открыть файл")
        : catalogue.isEmpty()                                     ? QStringLiteral("&Open")
                              : QStringLiteral("打开文件(&O)");
    QCOMPARE(QCoreApplication::translate("QFileDialog", open), workbookOpen);
}

QTEST_GUILESS_MAIN(TestLanguageManager)
#include "tst_languagemanager.moc"
