// The windows a drag check works on: the program's main window and a minibar.
// Prints every move and resize of both, and each minibar position it stores,
// so a script driving the pointer from outside can compare.
//
// Usage: corvalis_window_check (on an X display; see check-window-drag.sh)

#include "configdir.h"
#include "controlsresources.h"
#include "corvalisresources.h"
#include "mainwindow.h"
#include "minibar.h"
#include "profileresources.h"
#include "settingsmanager.h"
#include "thememanager.h"
#include "updateservice.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Writes a line for each move and resize of the watched windows.
class GeometryReporter : public QObject
{
public:
    using QObject::QObject;

    void watch(QWidget *window, const QString &name)
    {
        window->installEventFilter(this);
        m_names.insert(window, name);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            auto *window = static_cast<QWidget *>(watched);
            const QRect frame = window->frameGeometry();
            QTextStream(stdout) << m_names.value(window) << ' ' << frame.x() << ' ' << frame.y()
                                << ' ' << frame.width() << ' ' << frame.height() << Qt::endl;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<QObject *, QString> m_names;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X display; use check-window-drag.sh\n");
        return 2;
    }
    // A configuration folder of its own, with the build's theme sheets, so
    // the stored minibar position lands there.
    QTemporaryDir folder;
    const QString config = QDir(folder.path()).filePath(QStringLiteral("configuration"));
    QDir().mkpath(config);
    for (const char *name : {"theme-tablet.css", "theme-tablet-light.css"}) {
        QFile::copy(QStringLiteral(SCREENSHOTS_APP_DIR "/configuration/") + QLatin1String(name),
                    QDir(config).filePath(QLatin1String(name)));
    }
    setApplicationDirOverride(folder.path());
    Controls::initResources();
    Profile::initResources();
    initCorvalisResources();
    QApplication::setStyle(QStringLiteral("Fusion"));
    ThemeManager::instance()->setTheme(ThemeManager::Dark);

    GeometryReporter reporter;
    Update::UpdateService updateService;
    auto *window = new MainWindow(&updateService);
    // The check needs no meter: no serial port of this machine is probed.
    window->setSerialPortEnumerator([] { return QList<SerialPortRecord>(); });
    window->setWindowTitle(QStringLiteral("Corvalis window check"));
    window->setGeometry(100, 100, 850, 580);
    reporter.watch(window, QStringLiteral("main"));
    window->show();

    // A minibar of its own: the window's gives way whenever the window
    // changes state, as when the check maximises it.
    Minibar minibar;
    reporter.watch(&minibar, QStringLiteral("minibar"));
    minibar.move(1000, 120);
    minibar.show();

    QPoint stored(SettingsManager::instance()->minibarX(), SettingsManager::instance()->minibarY());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&stored] {
        const QPoint now(SettingsManager::instance()->minibarX(),
                         SettingsManager::instance()->minibarY());
        if (now != stored) {
            stored = now;
            QTextStream(stdout) << "stored " << now.x() << ' ' << now.y() << Qt::endl;
        }
    });
    poll.start(100);
    // A check that lost its driver ends on its own.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);

    const int result = app.exec();
    minibar.closeForShutdown();
    window->setRestarting();
    delete window;
    return result;
}
