// Screenshots of the program's widgets under both theme style sheets, for
// checking their look by eye. Needs a real X display (run it through
// take-screenshots.sh, which starts one with xvfb-run).
//
// Usage: corvalis_screenshots <output-folder> [--languages=English,zh_CN,ru] [scene...]
//
// Every scene is shot in every theme and language, as
// "<scene>-<theme>-<language>.png".

#include "scenes.h"

#include "appearanceprofile.h"
#include "applicationfont.h"
#include "configdir.h"
#include "controlsresources.h"
#include "corvalisresources.h"
#include "guicontext.h"
#include "languagemanager.h"
#include "thememanager.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

Shooter::Shooter(QMainWindow *mainWindow, const QString &outputDir, const QString &suffix)
    : m_mainWindow(mainWindow)
    , m_outputDir(outputDir)
    , m_suffix(suffix)
{
}

void Shooter::settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Shooter::saveMainWindowArea(const QString &name)
{
    return saveArea(m_mainWindow->frameGeometry(), name);
}

bool Shooter::saveArea(const QRect &area, const QString &name)
{
    const QPixmap shot
        = m_mainWindow->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path
        = QDir(m_outputDir).filePath(name + QLatin1Char('-') + m_suffix + QStringLiteral(".png"));
    const bool saved = !shot.isNull() && shot.save(path);
    if (saved)
        QTextStream(stdout) << "saved " << path << Qt::endl;
    else
        fail(QStringLiteral("could not save ") + path);
    return saved;
}

void Shooter::fail(const QString &why)
{
    ++m_failures;
    QTextStream(stderr) << "FAILED " << why << Qt::endl;
}

namespace {

// Loads the embedded fonts and makes the application font what start-up
// makes it, so text metrics match the program's.
void useApplicationFont()
{
    QDirIterator fonts(QStringLiteral(":/App/Font"), QDir::Files);
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
    substituteApplicationFontFamily();
    QApplication::setFont(applicationFont());
}

// A copy of the configuration the build lays out beside the program, so that
// what the program or an earlier run stored there changes no shot, and what
// the scenes store reaches no run of the program.
bool copyBuiltConfiguration(const QString &appDir)
{
    const QDir built(QStringLiteral(SCREENSHOTS_APP_DIR "/configuration"));
    const QString config = QDir(appDir).filePath(QStringLiteral("configuration"));
    if (!QDir().mkpath(config))
        return false;
    for (const char *name : {"theme-tablet.css", "theme-tablet-light.css", "Language.xlsx",
                             "Settings.ini", "device_info.xml"}) {
        if (!QFile::copy(built.filePath(QLatin1String(name)),
                         QDir(config).filePath(QLatin1String(name))))
            return false;
    }
    return true;
}

// Stands in for the main window: the views' background and a little text,
// so dialogs and toasts are seen in place.
QMainWindow *newMainWindow(bool light)
{
    auto *window = new QMainWindow;
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto *central = new QWidget(window);
    central->setAutoFillBackground(true);
    QPalette palette = central->palette();
    palette.setColor(QPalette::Window, light ? QColor(0xF4, 0xF4, 0xF4) : QColor(0, 0, 0));
    central->setPalette(palette);
    auto *layout = new QVBoxLayout(central);
    auto *label = new QLabel(QStringLiteral("-23.47 dBm"), central);
    label->setAlignment(Qt::AlignCenter);
    QFont big = label->font();
    big.setPixelSize(64);
    label->setFont(big);
    layout->addWidget(label);
    window->setCentralWidget(central);
    window->setGeometry(40, 40, 1000, 640);
    return window;
}

// Short names for the file names of the workbook's language columns.
QString languageTag(const QString &language)
{
    if (language == QLatin1String("zh_CN"))
        return QStringLiteral("zh");
    if (language == QLatin1String("ru"))
        return QStringLiteral("ru");
    return QStringLiteral("en");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: corvalis_screenshots <output-folder> "
                     "[--languages=English,zh_CN,ru] [scene...]\n");
        return 2;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X display (platform is %s); use take-screenshots.sh\n",
                     qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    const QString outputDir = args.takeFirst();
    QDir().mkpath(outputDir);
    QStringList languages
        = {QStringLiteral("English"), QStringLiteral("zh_CN"), QStringLiteral("ru")};
    const QString languagesOption = QStringLiteral("--languages=");
    for (int i = args.size() - 1; i >= 0; --i) {
        if (args.at(i).startsWith(languagesOption))
            languages = args.takeAt(i).mid(languagesOption.size()).split(QLatin1Char(','));
    }

    // The theme style sheets and the workbook are read from a copy of the
    // built configuration folder.
    QTemporaryDir appDir;
    if (!appDir.isValid() || !copyBuiltConfiguration(appDir.path())) {
        std::fprintf(stderr, "could not copy the configuration from %s\n", SCREENSHOTS_APP_DIR);
        return 2;
    }
    setApplicationDirOverride(appDir.path());
    Controls::initResources();
    initCorvalisResources();
    QApplication::setStyle(QStringLiteral("Fusion"));
    useApplicationFont();

    SceneList scenes;
    addControlsScenes(scenes);
    addProfileScenes(scenes);
    addContinuousScenes(scenes);
    addShellDialogScenes(scenes);
    addPeripheryScenes(scenes);
    addUpdateScenes(scenes);
    addChartScenes(scenes);
    addChromeScenes(scenes);
    addPageScenes(scenes);
    addMainWindowScenes(scenes);
    addStateScenes(scenes);
    addMenuScenes(scenes);

    int failures = 0;
    for (const QString &language : qAsConst(languages)) {
        // Stored as well as applied, as the program finds them at start-up:
        // the logo and the menus' check marks follow the stored choice.
        AppearanceProfile::instance()->setLanguage(language);
        LanguageManager::instance()->setLanguage(language);
        for (const bool light : {false, true}) {
            const ThemeManager::Theme theme = light ? ThemeManager::Light : ThemeManager::Dark;
            AppearanceProfile::instance()->setTheme(theme);
            ThemeManager::instance()->setTheme(theme);
            QMainWindow *window = newMainWindow(light);
            Utils::GUIContext::instance()->setMainWindow(window);
            window->show();
            window->raise();
            const QString themeTag = light ? QStringLiteral("light") : QStringLiteral("dark");
            Shooter shooter(window, outputDir, themeTag + QLatin1Char('-') + languageTag(language));
            shooter.settle(300);
            for (const Scene &scene : scenes) {
                if (!args.isEmpty() && !args.contains(scene.name))
                    continue;
                scene.run(shooter);
            }
            failures += shooter.failures();
            Utils::GUIContext::instance()->setMainWindow(nullptr);
            delete window;
        }
    }
    return failures == 0 ? 0 : 1;
}
