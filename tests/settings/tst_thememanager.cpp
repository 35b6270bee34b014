// The theme manager over a configuration folder of its own: colour tables,
// image choice by kind, theme and language with the embedded images, and the
// style sheet files (applied unchanged, kept when one is missing).

#include "appearanceprofile.h"
#include "configdir.h"
#include "settingsmanager.h"
#include "thememanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the theme manager against a temporary application directory: tests switch the theme,
// then read back colours, icons, the application's style sheet, the themeChanged signal and the
// log. The manager, the settings hub and the style sheet outlive a single test, so init() rewrites
// both sheet files and resets language and theme before the next one. The files must be in place
// before setTheme(), which reads the sheet during the call. Log output is observed through a
// process-wide message handler. The metatype declaration lets a Theme travel in a QVariant, which
// the data tables and signal spies depend on.
Q_DECLARE_METATYPE(ThemeManager::Theme)

namespace {

// Global because a Qt message handler is a plain function pointer and carries no object. One
// MessageCapture may live at a time: a nested one would save captureMessage itself as the previous
// handler, and the forwarding call would recurse without end.
QStringList capturedMessages;
QtMessageHandler previousHandler = nullptr;

// Stores the raw text first, then forwards it, so that the test log still shows the message.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    capturedMessages << text;
    previousHandler(type, context, text);
}

// Collects every message while it lives, passing them on as well.
class MessageCapture
{
public:
    // Clears the list before installing the handler, so counts start from zero for this capture.
    MessageCapture()
    {
        capturedMessages.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    // The collected texts stay in the list until the next capture clears them.
    ~MessageCapture() { qInstallMessageHandler(previousHandler); }
    // Compares only the start, so messages ending in a variable part such as a path can be
    // counted. The result covers everything since construction, in order of arrival, so counts
    // within one test are cumulative.
    QStringList matching(const QString &start) const
    {
        QStringList found;
        // qAsConst keeps the range loop from detaching the shared list.
        for (const QString &text : qAsConst(capturedMessages)) {
            if (text.startsWith(start))
                found << text;
        }
        return found;
    }
};

// Replaces the whole file and treats a short write as failure. The QFile closes when it goes out
// of scope, so the bytes are flushed before the manager opens the same path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// One flat colour over the full 16 by 16 area, so a single pixel tells which file was drawn.
QByteArray svgSquare(const char *colour)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                      "<rect width=\"16\" height=\"16\" fill=\"")
        + colour + "\"/></svg>";
}

// Converting to one fixed format makes two images comparable by their pixels instead of by how
// each happened to be stored. The size is an upper bound: a pixmap that keeps its aspect ratio may
// be smaller on one side.
QImage render(const QIcon &icon, const QSize &size = QSize(170, 30))
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels with alpha 129 to 255, so faint edge smoothing alone does not pass for a drawing.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128)
                ++count;
        }
    }
    return count;
}

} // namespace

// QtTest finds the private slots through the meta-object. It runs initTestCase() once and init()
// before each test function, again for each row where a _data() slot supplies a table.
class TestThemeManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void colourTables_data();
    void colourTables();
    void gettersReadTheirKeys();

    void iconPaths_data();
    void iconPaths();
    void everyThemedImageIsEmbedded();
    void iconFollowsThemeAndLanguage();
    void svgFallback_data();
    void svgFallback();

    void setThemeAppliesSheetUnchanged();
    void repeatedThemeAppliesAgain();
    void missingSheetKeepsPrevious();
    void outOfRangeThemeIsLight();
    void verboseSwitchIsReadAtEachCall();
    void shippedSheetsParse();

private:
    // Builds the path the manager itself reads: the overridden application directory, its
    // configuration folder and the file name for the theme. Tests edit or delete sheets through
    // it.
    QString sheetPath(ThemeManager::Theme theme) const
    {
        return m_root.path() + QStringLiteral("/configuration/") + themeStyleSheetName(theme);
    }

    // Removed from disk with the test object, so the folder outlives every test in the class.
    QTemporaryDir m_root;
    // The exact bytes written by init(), kept so that tests can compare the applied sheet with
    // them.
    QByteArray m_darkSheet;
    QByteArray m_lightSheet;
};

// A failed check here stops the whole run, since no test means anything without the folder.
void TestThemeManager::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Has to happen before init() first calls setTheme(), or the sheets would be looked for
    // elsewhere.
    setApplicationDirOverride(m_root.path());
    // Opening a file for writing does not create missing directories, so init() needs this folder
    // to exist.
    QVERIFY(QDir(m_root.path()).mkdir(QStringLiteral("configuration")));
    // Non-ASCII text shows that the sheet is decoded as UTF-8.
    m_darkSheet
        = QStringLiteral("/* тёмная тема 深色 */ QWidget#probe { color: #010203; }").toUtf8();
    // The two sheets differ in their text, so comparing the whole string shows which one is
    // applied.
    m_lightSheet
        = QStringLiteral("/* светлая тема 浅色 */ QWidget#probe { color: #040506; }").toUtf8();
}

// Every test starts from the two sheets in place, the dark theme in force
// and the language English.
void TestThemeManager::init()
{
    // Written again each time because some tests edit, replace or delete the sheets.
    QVERIFY(writeFile(sheetPath(ThemeManager::Dark), m_darkSheet));
    QVERIFY(writeFile(sheetPath(ThemeManager::Light), m_lightSheet));
    SettingsManager::instance()->setLanguage(QStringLiteral("English"));
    // Comes after the files are written, because the sheet is read at once. It also leaves the
    // dark sheet applied, which missingSheetKeepsPrevious() relies on.
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
}

// An invalid expected colour marks a key that the tables must not know.
void TestThemeManager::colourTables_data()
{
    QTest::addColumn<ThemeManager::Theme>("theme");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QColor>("expected");

    // A streamed value must have exactly the column's type, and these constants keep the enum type
    // for the theme column. The key literals become QString through QtTest's own overload.
    const auto dark = ThemeManager::Dark;
    const auto light = ThemeManager::Light;
    QTest::newRow("dark chart background is opaque black")
        << dark << "chartBackground" << QColor(0, 0, 0);
    QTest::newRow("light chart background")
        << light << "chartBackground" << QColor(0xF4, 0xF4, 0xF4);
    QTest::newRow("dark medium tick") << dark << "meterTickMediumColor" << QColor(120, 120, 120);
    QTest::newRow("light medium tick") << light << "meterTickMediumColor" << QColor(120, 120, 120);
    QTest::newRow("dark text") << dark << "textColor" << QColor(0xae, 0xc4, 0xd0);
    QTest::newRow("light text") << light << "textColor" << QColor(44, 58, 69);
    QTest::newRow("dark border") << dark << "borderColor" << QColor(0x3E, 0x43, 0x49);
    QTest::newRow("light border") << light << "borderColor" << QColor(0xba, 0xb4, 0xaf);
    QTest::newRow("light highlight") << light << "highlightColor" << QColor(0xE3, 0xF2, 0xFD);
    QTest::newRow("dark status bar") << dark << "statusBarColor" << QColor(0x19, 0x2f, 0x4c);
    QTest::newRow("dark grid") << dark << "chartGridColor" << QColor(47, 83, 108);
    QTest::newRow("light axis") << light << "chartAxisColor" << QColor(44, 58, 69);
    QTest::newRow("dark scale bar border") << dark << "meterScaleBarBorder" << QColor(20, 20, 20);
    QTest::newRow("light scale bar border")
        << light << "meterScaleBarBorder" << QColor(200, 200, 200);
    QTest::newRow("light minor tick") << light << "meterTickMinorColor" << QColor(170, 170, 170);
    QTest::newRow("dark tick label") << dark << "meterTickLabelColor" << QColor(204, 204, 204);
    QTest::newRow("light peak pen") << light << "meterIndicatorPkPenColor" << QColor(204, 34, 34);
    QTest::newRow("dark average pen")
        << dark << "meterIndicatorAvgPenColor" << QColor(200, 255, 200);
    QTest::newRow("light display status") << light << "displayStatusColor" << QColor(227, 242, 253);
    // A near miss of "chartBackground": the lookup needs the exact key and does not settle for a
    // similar one.
    QTest::newRow("unknown key") << dark << "chartBackgroundColor" << QColor();
    QTest::newRow("unknown key, light") << light << "" << QColor();
}

// Sets the theme for each row, because the rows alternate between the two tables.
void TestThemeManager::colourTables()
{
    QFETCH(ThemeManager::Theme, theme);
    QFETCH(QString, key);
    QFETCH(QColor, expected);

    ThemeManager::instance()->setTheme(theme);
    const QColor actual = ThemeManager::instance()->color(key);
    // Validity is compared first because an invalid QColor also reports opaque black from rgba().
    // Without this check a missing "chartBackground" would match the expected QColor(0, 0, 0) of
    // the dark theme.
    QCOMPARE(actual.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(actual.rgba(), expected.rgba());
}

// A getter wired to the wrong key would still give a plausible colour, so each
// one is compared with its key in both themes.
void TestThemeManager::gettersReadTheirKeys()
{
    using Getter = QColor (ThemeManager::*)() const;
    // Pairs a key with a pointer to the getter that should read it. A getter is covered only if it
    // is listed here.
    const QList<QPair<const char *, Getter>> getters = {
        {"textColor", &ThemeManager::textColor},
        {"chartBackground", &ThemeManager::chartBackground},
        {"chartAxisColor", &ThemeManager::chartAxisColor},
        {"chartBasePenColor", &ThemeManager::chartBasePenColor},
        {"meterBorderColor", &ThemeManager::meterBorderColor},
        {"meterScaleBarColor", &ThemeManager::meterScaleBarColor},
        {"meterScaleBarBorder", &ThemeManager::meterScaleBarBorder},
        {"meterTickMajorColor", &ThemeManager::meterTickMajorColor},
        {"meterTickMediumColor", &ThemeManager::meterTickMediumColor},
        {"meterTickMinorColor", &ThemeManager::meterTickMinorColor},
        {"meterTickLabelColor", &ThemeManager::meterTickLabelColor},
    };
    ThemeManager *manager = ThemeManager::instance();
    for (ThemeManager::Theme theme : {ThemeManager::Dark, ThemeManager::Light}) {
        manager->setTheme(theme);
        for (const auto &getter : getters) {
            const QColor expected = manager->color(QLatin1String(getter.first));
            // Checked before the comparison, since two invalid colours would be equal and hide a
            // misspelt key.
            QVERIFY2(expected.isValid(), getter.first);
            // The inner parentheses are required: a call binds more tightly than the member
            // pointer operator.
            QCOMPARE((manager->*getter.second)(), expected);
        }
    }
    // The loop only shows that getter and key agree, so a few values are pinned to numbers as
    // well. The base pen's 62, 67, 73 is 0x3E, 0x43, 0x49, the same colour the dark border row
    // expects.
    manager->setTheme(ThemeManager::Dark);
    QCOMPARE(manager->chartBasePenColor(), QColor(62, 67, 73));
    QCOMPARE(manager->meterTickMajorColor(), QColor(160, 160, 160));
    manager->setTheme(ThemeManager::Light);
    QCOMPARE(manager->chartBasePenColor(), QColor(186, 180, 175));
    QCOMPARE(manager->meterScaleBarColor(), QColor(230, 230, 230));
}

// Kind and theme are plain integers so that the table can hold values outside the known ranges.
void TestThemeManager::iconPaths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("expected");

    const QString image = QStringLiteral(":/App/Image/");
    // Kinds 0 and 1 share the same four logos. The number goes into the row name to keep the names
    // distinct.
    for (int kind : {0, 1}) {
        const QByteArray k = QByteArray::number(kind);
        QTest::newRow("logo " + k + " dark") << kind << 0 << false << image + "logo_dark";
        QTest::newRow("logo " + k + " light") << kind << 1 << false << image + "logo_light";
        // The Chinese logos differ in more than their theme suffix, PNG for dark and SVG for
        // light, so the path cannot be formed by adding a suffix to one base name.
        QTest::newRow("logo " + k + " dark chinese")
            << kind << 0 << true << image + "chineseLogoPNG_dark";
        QTest::newRow("logo " + k + " light chinese")
            << kind << 1 << true << image + "chineseLogoSVG_light";
    }
    // This kind has a single image, whatever the theme or language.
    QTest::newRow("enter dark") << 2 << 0 << false << image + "enter";
    QTest::newRow("enter light keeps the dark image") << 2 << 1 << true << image + "enter";
    QTest::newRow("minimise dark") << 5 << 0 << false << image + "min";
    QTest::newRow("minimise light") << 5 << 1 << false << image + "min_light";
    // The window buttons ignore the language flag: these rows pass true and still expect the
    // ordinary images.
    QTest::newRow("maximise dark") << 6 << 0 << true << image + "max";
    QTest::newRow("maximise light") << 6 << 1 << true << image + "max_light";
    QTest::newRow("restore dark") << 7 << 0 << false << image + "recover";
    QTest::newRow("restore light") << 7 << 1 << false << image + "recover_light";
    QTest::newRow("close dark") << 8 << 0 << false << image + "close";
    QTest::newRow("close light") << 8 << 1 << false << image + "close_light";
    // Only theme 0 is dark; 7 and -1 both end up light.
    QTest::newRow("theme 7 is light") << 8 << 7 << false << image + "close_light";
    QTest::newRow("negative theme is light") << 0 << -1 << false << image + "logo_light";
    // Kinds 3 and 4 lie inside the range but have no image, and they are treated like 9 and -1
    // outside it.
    QTest::newRow("kind 3 has none") << 3 << 0 << false << QString();
    QTest::newRow("kind 4 has none, light") << 4 << 1 << false << QString();
    QTest::newRow("kind 9 has none") << 9 << 1 << true << QString();
    QTest::newRow("negative kind has none") << -1 << 0 << false << QString();
}

void TestThemeManager::iconPaths()
{
    QFETCH(int, kind);
    QFETCH(int, theme);
    QFETCH(bool, chinese);
    QFETCH(QString, expected);
    QCOMPARE(themeIconPath(kind, theme, chinese), expected);
}

// The resource set really is linked in: every image a kind can name loads,
// draws something, and is drawn afresh at a larger size rather than scaled up.
void TestThemeManager::everyThemedImageIsEmbedded()
{
    // A set, because the 36 combinations of kind, theme and language name many paths more than
    // once.
    QSet<QString> paths;
    for (int kind = 0; kind <= 8; ++kind) {
        for (int theme : {0, 1}) {
            for (bool chinese : {false, true}) {
                const QString path = themeIconPath(kind, theme, chinese);
                if (!path.isEmpty())
                    paths.insert(path);
            }
        }
    }
    // Four logos, one enter image, and a dark and a light image for each of kinds 5 to 8: 4 + 1 +
    // 8 = 13. Adding or dropping an image changes this number.
    QCOMPARE(paths.size(), 13);
    for (const QString &path : qAsConst(paths)) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QIcon icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        const QImage small = render(icon, QSize(32, 32));
        // An icon can be non-null and still draw nothing, so the pixels are counted.
        QVERIFY2(opaquePixels(small) > 0, qPrintable(path));
        const QImage large = render(icon, QSize(512, 512));
        // The aspect ratio is kept, so only the longer side has to reach 512. QIcon does not
        // enlarge a bitmap, so a small raster image would stay below that.
        QVERIFY2(large.width() == 512 || large.height() == 512, qPrintable(path));
    }
}

void TestThemeManager::iconFollowsThemeAndLanguage()
{
    ThemeManager *manager = ThemeManager::instance();
    SettingsManager *hub = SettingsManager::instance();
    // QIcon has no equality operator, so both icons are rendered at the same size and compared by
    // pixel.
    const auto expectImage = [manager](int kind, const char *path) {
        return render(manager->icon(kind)) == render(QIcon(QString::fromLatin1(path)));
    };

    manager->setTheme(ThemeManager::Light);
    // No setTheme() follows the language changes in this test, so icon() has to consult the
    // current language when it is called.
    hub->setLanguage(QStringLiteral("zh_CN"));
    QVERIFY(expectImage(0, ":/App/Image/chineseLogoSVG_light"));
    hub->setLanguage(QStringLiteral("English"));
    QVERIFY(expectImage(0, ":/App/Image/logo_light"));
    // Confirms that the two logos really look different; otherwise the matches above would prove
    // little.
    QVERIFY(render(manager->icon(0)) != render(QIcon(":/App/Image/chineseLogoSVG_light")));
    // The stored text is normalised before it is compared.
    hub->setLanguage(QStringLiteral(" 中文 "));
    QVERIFY(expectImage(1, ":/App/Image/chineseLogoSVG_light"));
    // The language is still Chinese here, yet a window button keeps its ordinary light image.
    QVERIFY(expectImage(5, ":/App/Image/min_light"));

    manager->setTheme(ThemeManager::Dark);
    QVERIFY(expectImage(0, ":/App/Image/chineseLogoPNG_dark"));
    hub->setLanguage(QStringLiteral("ru"));
    // A language that is neither English nor Chinese gets the plain logo.
    QVERIFY(expectImage(0, ":/App/Image/logo_dark"));
    QVERIFY(expectImage(8, ":/App/Image/close"));

    // Kinds without a path give a null icon, both inside the range and far beyond it.
    QVERIFY(manager->icon(3).isNull());
    QVERIFY(manager->icon(4).isNull());
    QVERIFY(manager->icon(42).isNull());
}

// Which file was drawn shows in the colour: the bare file is red, the ".svg"
// one blue.
void TestThemeManager::svgFallback_data()
{
    // An empty byte array means that the file is not created for that row.
    QTest::addColumn<QByteArray>("bare");
    QTest::addColumn<QByteArray>("withSuffix");
    QTest::addColumn<QColor>("expected");

    const QByteArray red = svgSquare("#ff0000");
    const QByteArray blue = svgSquare("#0000ff");
    QTest::newRow("bare file wins") << red << blue << QColor(Qt::red);
    QTest::newRow("only the .svg file") << QByteArray() << blue << QColor(Qt::blue);
    QTest::newRow("neither exists") << QByteArray() << QByteArray() << QColor();
}

void TestThemeManager::svgFallback()
{
    QFETCH(QByteArray, bare);
    QFETCH(QByteArray, withSuffix);
    QFETCH(QColor, expected);

    // A fresh folder for each row, so a file from one row cannot satisfy the next.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name has no suffix, so the bare file has to be recognised as SVG by its content.
    const QString path = dir.filePath(QStringLiteral("image"));
    if (!bare.isEmpty())
        QVERIFY(writeFile(path, bare));
    if (!withSuffix.isEmpty())
        QVERIFY(writeFile(path + ".svg", withSuffix));

    const QIcon icon = themeIconFromPath(path);
    // An invalid expected colour stands for the row where neither file exists, and there the icon
    // must be null.
    QCOMPARE(icon.isNull(), !expected.isValid());
    if (expected.isValid())
        QCOMPARE(render(icon, QSize(16, 16)).pixelColor(8, 8), expected);
}

void TestThemeManager::setThemeAppliesSheetUnchanged()
{
    ThemeManager *manager = ThemeManager::instance();
    // Created after init() has already set a theme, so that emission is not counted.
    QSignalSpy spy(manager, &ThemeManager::themeChanged);

    manager->setTheme(ThemeManager::Light);
    QCOMPARE(manager->theme(), ThemeManager::Light);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(m_lightSheet));
    manager->setTheme(ThemeManager::Dark);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(m_darkSheet));

    QCOMPARE(spy.count(), 2);
    // The first index picks the emission, the second its argument.
    QCOMPARE(spy.at(0).at(0).value<ThemeManager::Theme>(), ThemeManager::Light);
    QCOMPARE(spy.at(1).at(0).value<ThemeManager::Theme>(), ThemeManager::Dark);
}

// No equality test: the same theme again re-reads its file and announces
// itself again.
void TestThemeManager::repeatedThemeAppliesAgain()
{
    ThemeManager *manager = ThemeManager::instance();
    // Called before the spy exists, so that the two calls below are both repeats of the theme in
    // force.
    manager->setTheme(ThemeManager::Light);
    QSignalSpy spy(manager, &ThemeManager::themeChanged);

    // A colour unlike that of the original light sheet, so a cached copy would show up in the
    // comparison.
    const QByteArray edited = "QWidget#probe { color: #070809; }";
    QVERIFY(writeFile(sheetPath(ThemeManager::Light), edited));
    manager->setTheme(ThemeManager::Light);
    QCOMPARE(qApp->styleSheet(), QString::fromLatin1(edited));
    // Here neither the theme nor the file has changed, and the signal is still expected, giving
    // two in total.
    manager->setTheme(ThemeManager::Light);

    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<ThemeManager::Theme>(), ThemeManager::Light);
}

void TestThemeManager::missingSheetKeepsPrevious()
{
    ThemeManager *manager = ThemeManager::instance();
    // Makes sure that there is a previous sheet to keep; the last comparison depends on it.
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(m_darkSheet));
    QVERIFY(QFile::remove(sheetPath(ThemeManager::Light)));
    QSignalSpy spy(manager, &ThemeManager::themeChanged);

    // Must be registered before the call that warns. The whole text has to match, and QtTest fails
    // the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Failed to load theme CSS: " + sheetPath(ThemeManager::Light)));
    manager->setTheme(ThemeManager::Light);

    // The switch goes through without its sheet: the theme, the signal and the colour table move
    // to light, because the colours do not come from the file. Only the style sheet stays dark.
    QCOMPARE(manager->theme(), ThemeManager::Light);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ThemeManager::Theme>(), ThemeManager::Light);
    QCOMPARE(manager->textColor(), QColor(44, 58, 69));
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(m_darkSheet));
}

void TestThemeManager::outOfRangeThemeIsLight()
{
    ThemeManager *manager = ThemeManager::instance();
    QSignalSpy spy(manager, &ThemeManager::themeChanged);
    manager->setTheme(static_cast<ThemeManager::Theme>(7));

    QCOMPARE(manager->theme(), ThemeManager::Light);
    // The signal carries the corrected theme as well, so receivers do not see the 7.
    QCOMPARE(spy.at(0).at(0).value<ThemeManager::Theme>(), ThemeManager::Light);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(m_lightSheet));
    QCOMPARE(manager->chartBackground(), QColor(0xF4, 0xF4, 0xF4));
}

void TestThemeManager::verboseSwitchIsReadAtEachCall()
{
    ThemeManager *manager = ThemeManager::instance();
    const QString lightPath = sheetPath(ThemeManager::Light);
    {
        MessageCapture capture;
        // Starts from an unset variable, whatever the environment of the test run holds.
        qunsetenv("CVL_THEME_VERBOSE_LOG");
        manager->setTheme(ThemeManager::Light);
        QVERIFY(capture.matching(QStringLiteral("Theme changed to:")).isEmpty());

        qputenv("CVL_THEME_VERBOSE_LOG", "1");
        manager->setTheme(ThemeManager::Light);
        // The capture covers both calls, so exactly one entry also shows that the first call
        // logged nothing.
        QCOMPARE(capture.matching(QStringLiteral("Theme changed to:")),
                 QStringList {"Theme changed to: Light"});
        QCOMPARE(capture.matching(QStringLiteral("Loading theme CSS:")),
                 QStringList {"Loading theme CSS: " + lightPath});

        qputenv("CVL_THEME_VERBOSE_LOG", "0");
        manager->setTheme(ThemeManager::Dark);
        // Still 1 from the call made with the switch at "1"; "0" adds nothing.
        QCOMPARE(capture.matching(QStringLiteral("Theme changed to:")).size(), 1);

        // Not an integer: off.
        qputenv("CVL_THEME_VERBOSE_LOG", "yes");
        manager->setTheme(ThemeManager::Dark);
        QCOMPARE(capture.matching(QStringLiteral("Theme changed to:")).size(), 1);

        // A missing sheet still names itself first, then warns.
        qputenv("CVL_THEME_VERBOSE_LOG", "2");
        QVERIFY(QFile::remove(lightPath));
        manager->setTheme(ThemeManager::Light);
        QCOMPARE(capture.matching(QStringLiteral("Theme changed to:")).size(), 2);
        // Still the one from the earlier call: a sheet that cannot be opened gets the warning and
        // no loading line.
        QCOMPARE(capture.matching(QStringLiteral("Loading theme CSS:")).size(), 1);
        QCOMPARE(capture.matching(QStringLiteral("Failed to load theme CSS:")).size(), 1);
    }
    // Leaves the switch off for the tests that follow.
    qunsetenv("CVL_THEME_VERBOSE_LOG");
}

// The shipped sheets are real Qt style sheets: applied through the manager to
// widgets they address, Qt finds nothing it cannot parse, and every image they
// name from this resource set exists.
void TestThemeManager::shippedSheetsParse()
{
    ThemeManager *manager = ThemeManager::instance();
    for (ThemeManager::Theme theme : {ThemeManager::Dark, ThemeManager::Light}) {
        // QFINDTESTDATA can resolve the path relative to this source file, and it returns an empty
        // string when it finds nothing.
        const QString shipped
            = QFINDTESTDATA("../../resources/configuration/" + themeStyleSheetName(theme));
        QVERIFY2(!shipped.isEmpty(), qPrintable(themeStyleSheetName(theme)));
        // QFile::copy() refuses to overwrite, and init() has already put a small test sheet at
        // this path.
        QFile::remove(sheetPath(theme));
        QVERIFY(QFile::copy(shipped, sheetPath(theme)));

        // Installed before the sheet is applied, because parse warnings may come then or later,
        // when a widget is polished.
        MessageCapture capture;
        manager->setTheme(theme);
        // Proves that the real sheet is in force and not the short one from init().
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("QPushButton#minimizeButton")));
        // Never shown. It owns both buttons and takes them with it at the end of each pass.
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("OK"), &window);
        auto *maximize = new QPushButton(&window);
        // Name and property are set before polishing, because the style sheet's selectors are
        // matched against them at that point.
        maximize->setObjectName(QStringLiteral("maximizeButton"));
        maximize->setProperty("windowMaximized", true);
        // Forces the style to be worked out without showing a window.
        window.ensurePolished();
        button->ensurePolished();
        maximize->ensurePolished();
        QVERIFY2(capture.matching(QStringLiteral("Could not parse")).isEmpty(),
                 qPrintable(capture.matching(QStringLiteral("Could not parse")).join('\n')));
        // Both sheets have to give the maximise button the same size hint.
        QCOMPARE(maximize->sizeHint(), QSize(46, 50));

        // The dialogs' close images come with the widget toolkit.
        const QStringList toolkitImages = {QStringLiteral(":/App/Image/close_normal"),
                                           QStringLiteral(":/App/Image/close_normal_light"),
                                           QStringLiteral(":/App/Image/close_hover"),
                                           QStringLiteral(":/App/Image/close_pressed")};
        // Captures the path between the brackets of url(...), limited to this resource prefix; the
        // class [^)]+ stops at the closing bracket.
        const QRegularExpression url(QStringLiteral("url\\((:/App/Image/[^)]+)\\)"));
        auto it = url.globalMatch(qApp->styleSheet());
        int named = 0;
        while (it.hasNext()) {
            const QString image = it.next().captured(1);
            if (toolkitImages.contains(image))
                continue;
            QVERIFY2(QFile::exists(image), qPrintable(image));
            ++named;
        }
        // Keeps the loop from passing when the pattern matches nothing. An image named twice
        // counts twice, and the toolkit's images do not count.
        QVERIFY(named >= 4);
    }
}

// Creates a full QApplication, which widgets, pixmaps and the application style sheet need.
QTEST_MAIN(TestThemeManager)
#include "tst_thememanager.moc"
