// The appearance profile over the real settings hub in a configuration
// folder of its own: the normalisation tables, what the stored texts read as,
// what the setters write to Settings.ini, and the start-up apply.

#include "appearanceprofile.h"
#include "configdir.h"
#include "languagemanager.h"
#include "settingsmanager.h"
#include "thememanager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Checks one chain from stored text to applied appearance: raw text goes into the SettingsManager
// singleton, AppearanceProfile reads it back in a normal form, and apply() hands that form to
// LanguageManager and ThemeManager. Two table tests call the free functions normalizeLanguage()
// and normalizeTheme() directly, and the later ones go through the singletons. Qt Test runs the
// slots in declaration order within one process, so the hub's values and Settings.ini carry over
// from test to test, and each test sets what it needs first. The metatype declaration lets a theme
// value travel in a data table column.
Q_DECLARE_METATYPE(ThemeManager::Theme)

class TestAppearanceProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test calls a slot ending in _data to fill the table, then runs its namesake once per row.
    // The two names must stay paired, or QFETCH finds no columns.
    void normalizeLanguageTable_data();
    void normalizeLanguageTable();
    void normalizeThemeTable_data();
    void normalizeThemeTable();

    void storedLanguage_data();
    void storedLanguage();
    void storedTheme_data();
    void storedTheme();

    void settersStoreNormalised();
    void applyHandsOnLanguageThenTheme();

private:
    // Looks at the stored file without going through the hub's getters. A missing key reads as an
    // empty string, which differs from every text expected here, so a value that was never written
    // fails the comparison.
    QString iniValue(const QString &key) const
    {
        QSettings ini(configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
        return ini.value(key).toString();
    }

    // A member rather than a local of initTestCase(), because QTemporaryDir deletes the folder
    // when it is destroyed and the settings file has to last through all the tests.
    QTemporaryDir m_root;
};

void TestAppearanceProfile::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Comes before the first configFile() call and the first use of the hub in these tests, so
    // that both work in the temporary folder.
    setApplicationDirOverride(m_root.path());
    // QFile::open() does not create missing folders, so this has to exist before the style sheets
    // below can be written.
    QVERIFY(QDir(m_root.path()).mkdir(QStringLiteral("configuration")));
    // One small sheet for each of the theme numbers 0 and 1. Each QFile closes at the end of its
    // pass, so the text is on disk before a later test applies a theme.
    for (const QString &name : {themeStyleSheetName(0), themeStyleSheetName(1)}) {
        QFile sheet(configFile(name));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("QWidget#probe { color: #010203; }");
    }
    // Read once per process, so it is switched on before anything reads it.
    qputenv("CVL_STARTUP_VERBOSE_LOG", "1");
}

// The rows fix three rules: surrounding white space is dropped, known names match in any case, and
// anything else keeps its own spelling once trimmed. So "  english " becomes "English", while " de
// " becomes just "de".
void TestAppearanceProfile::normalizeLanguageTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zh_CN") << "zh_CN"
                           << "zh_CN";
    QTest::newRow("Chinese name with blanks") << QStringLiteral(" 中文 ") << "zh_CN";
    QTest::newRow("zh_CN in other case") << "ZH_cn"
                                         << "zh_CN";
    QTest::newRow("zh_CN with tab and newline") << "\tzh_CN\n"
                                                << "zh_CN";
    QTest::newRow("ru") << "ru"
                        << "ru";
    QTest::newRow("RU") << "RU"
                        << "ru";
    // The three Russian rows need case-insensitive matching beyond ASCII letters.
    QTest::newRow("Russian name") << QStringLiteral("Русский") << "ru";
    QTest::newRow("Russian name, lower case") << QStringLiteral("русский") << "ru";
    QTest::newRow("Russian name, upper case") << QStringLiteral("РУССКИЙ") << "ru";
    QTest::newRow("en") << "en"
                        << "English";
    QTest::newRow("ENGLISH") << "ENGLISH"
                             << "English";
    QTest::newRow("english with blanks") << "  english "
                                         << "English";
    // Empty text, and text that trims to nothing, falls back to English instead of staying empty.
    QTest::newRow("empty") << ""
                           << "English";
    QTest::newRow("blanks only") << "   "
                                 << "English";
    QTest::newRow("other language unchanged") << "de"
                                              << "de";
    QTest::newRow("other language trimmed") << " de "
                                            << "de";
    QTest::newRow("other language keeps its case") << "De_AT"
                                                   << "De_AT";
    // Only whole names count: "zh" and "en_US" come back as they are, so matching by prefix would
    // break these two rows.
    QTest::newRow("zh alone is not Chinese") << "zh"
                                             << "zh";
    QTest::newRow("english prefix is not English") << "en_US"
                                                   << "en_US";
}

void TestAppearanceProfile::normalizeLanguageTable()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(normalizeLanguage(text), expected);
}

// Themes follow stricter rules than languages: case is ignored but blanks are not trimmed, and
// every text that is not "light" in some case becomes "Dark". There is no pass-through for unknown
// words.
void TestAppearanceProfile::normalizeThemeTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Light") << "Light"
                           << "Light";
    QTest::newRow("light") << "light"
                           << "Light";
    QTest::newRow("LIGHT") << "LIGHT"
                           << "Light";
    QTest::newRow("leading blank is not trimmed") << " Light"
                                                  << "Dark";
    QTest::newRow("trailing blank is not trimmed") << "Light "
                                                   << "Dark";
    QTest::newRow("Dark") << "Dark"
                          << "Dark";
    QTest::newRow("another word") << "blue"
                                  << "Dark";
    // Light has the number 1 as an enum value, yet the text "1" is not accepted as its name.
    QTest::newRow("a number") << "1"
                              << "Dark";
    QTest::newRow("empty") << ""
                           << "Dark";
}

void TestAppearanceProfile::normalizeThemeTable()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(normalizeTheme(text), expected);
}

void TestAppearanceProfile::storedLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("chinese");

    QTest::newRow("Chinese name with blanks") << QStringLiteral(" 中文 ") << "zh_CN" << true;
    QTest::newRow("zh_CN") << "zh_CN"
                           << "zh_CN" << true;
    QTest::newRow("RU") << "RU"
                        << "ru" << false;
    QTest::newRow("en") << "en"
                        << "English" << false;
    QTest::newRow("empty") << ""
                           << "English" << false;
    QTest::newRow("de") << "de"
                        << "de" << false;
    QTest::newRow("zh is not Chinese") << "zh"
                                       << "zh" << false;
}

void TestAppearanceProfile::storedLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, language);
    QFETCH(bool, chinese);

    // The hub takes the raw text, so the normal form has to come from the profile's getters. Each
    // row overwrites the value of the row before, which is why no clean-up is needed.
    SettingsManager::instance()->setLanguage(stored);
    QCOMPARE(AppearanceProfile::instance()->language(), language);
    QCOMPARE(AppearanceProfile::instance()->isChinese(), chinese);
}

void TestAppearanceProfile::storedTheme_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("themeName");
    QTest::addColumn<ThemeManager::Theme>("theme");

    QTest::newRow("light") << "light"
                           << "Light" << ThemeManager::Light;
    QTest::newRow("Light") << "Light"
                           << "Light" << ThemeManager::Light;
    QTest::newRow("leading blank") << " Light"
                                   << "Dark" << ThemeManager::Dark;
    QTest::newRow("Dark") << "Dark"
                          << "Dark" << ThemeManager::Dark;
    QTest::newRow("other word") << "Solarized"
                                << "Dark" << ThemeManager::Dark;
    QTest::newRow("empty") << ""
                           << "Dark" << ThemeManager::Dark;
}

// Name and enum value are compared separately for the same stored text, so the two getters cannot
// drift apart: " Light" must give both "Dark" and ThemeManager::Dark.
void TestAppearanceProfile::storedTheme()
{
    QFETCH(QString, stored);
    QFETCH(QString, themeName);
    QFETCH(ThemeManager::Theme, theme);

    SettingsManager::instance()->setTheme(stored);
    QCOMPARE(AppearanceProfile::instance()->themeName(), themeName);
    QCOMPARE(AppearanceProfile::instance()->theme(), theme);
}

// What the setters store reaches the hub and Settings.ini in its normal form.
void TestAppearanceProfile::settersStoreNormalised()
{
    AppearanceProfile *profile = AppearanceProfile::instance();
    SettingsManager *hub = SettingsManager::instance();
    // Other values first, so that every call below is a change and is written.
    hub->setLanguage(QStringLiteral("ru"));
    hub->setTheme(QStringLiteral("Dark"));

    profile->setLanguage(QStringLiteral("english"));
    QCOMPARE(hub->language(), QStringLiteral("English"));
    QCOMPARE(iniValue(QStringLiteral("APP/Language")), QStringLiteral("English"));
    profile->setLanguage(QStringLiteral(" 中文"));
    QCOMPARE(iniValue(QStringLiteral("APP/Language")), QStringLiteral("zh_CN"));
    profile->setLanguage(QStringLiteral(" fr "));
    QCOMPARE(hub->language(), QStringLiteral("fr"));

    profile->setThemeName(QStringLiteral("LIGHT"));
    QCOMPARE(hub->theme(), QStringLiteral("Light"));
    QCOMPARE(iniValue(QStringLiteral("APP/Theme")), QStringLiteral("Light"));
    profile->setTheme(static_cast<ThemeManager::Theme>(7));
    QCOMPARE(hub->theme(), QStringLiteral("Dark"));
    QCOMPARE(iniValue(QStringLiteral("APP/Theme")), QStringLiteral("Dark"));
    profile->setTheme(ThemeManager::Light);
    QCOMPARE(iniValue(QStringLiteral("APP/Theme")), QStringLiteral("Light"));
    profile->setThemeName(QStringLiteral("night"));
    QCOMPARE(iniValue(QStringLiteral("APP/Theme")), QStringLiteral("Dark"));
}

void TestAppearanceProfile::applyHandsOnLanguageThenTheme()
{
    SettingsManager *hub = SettingsManager::instance();
    // Both values are stored in a form that is not normal, so the checks below can tell what
    // apply() hands on from what the hub keeps.
    hub->setLanguage(QStringLiteral(" de "));
    hub->setTheme(QStringLiteral("light"));

    // Both lambdas append to this one list, which records the order between two different senders.
    // They hold it by reference, so they must be disconnected before it goes out of scope.
    QStringList order;
    QMetaObject::Connection languageSeen
        = connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
                  [&order](const QString &lang) { order << QStringLiteral("language ") + lang; });
    QMetaObject::Connection themeSeen
        = connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
                  [&order](ThemeManager::Theme theme) {
                      order << QStringLiteral("theme %1").arg(int(theme));
                  });

    // Must be announced before apply() runs. Qt Test then expects each message with exactly this
    // text and fails the test if one never arrives.
    QTest::ignoreMessage(QtDebugMsg, "Applied appearance language: de");
    QTest::ignoreMessage(QtDebugMsg, "Applied appearance theme: Light");
    AppearanceProfile::instance()->apply();
    disconnect(languageSeen);
    disconnect(themeSeen);

    // Comparing the whole list demands one signal from each manager, language first. The stored "
    // de " arrives trimmed, and "light" arrives as the enum value 1.
    QCOMPARE(order, QStringList({"language de", "theme 1"}));
    QCOMPARE(LanguageManager::instance()->language(), QStringLiteral("de"));
    QCOMPARE(ThemeManager::instance()->theme(), ThemeManager::Light);
    // Applying stores nothing back.
    QCOMPARE(hub->language(), QStringLiteral(" de "));
    QCOMPARE(hub->theme(), QStringLiteral("light"));

    // The language manager sees the normal form, never the stored spelling.
    hub->setLanguage(QStringLiteral(" 中文 "));
    // The leading blank makes this Dark, so the second apply() has to switch the theme away from
    // Light as well as change the language.
    hub->setTheme(QStringLiteral(" Light"));
    QTest::ignoreMessage(QtDebugMsg, "Applied appearance language: zh_CN");
    QTest::ignoreMessage(QtDebugMsg, "Applied appearance theme: Dark");
    AppearanceProfile::instance()->apply();
    QCOMPARE(LanguageManager::instance()->language(), QStringLiteral("zh_CN"));
    QCOMPARE(ThemeManager::instance()->theme(), ThemeManager::Dark);
}

// Generates main(), which creates the application object before the test object and runs the
// slots. The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAppearanceProfile)
#include "tst_appearanceprofile.moc"
