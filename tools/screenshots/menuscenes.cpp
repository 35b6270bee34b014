// Scenes of the main window's menus, open as the user opens them: File with
// its power-on choice, Device with the serial meters found, System with the
// theme and the language choices; and the About box over the real window.

#include "scenes.h"

#include "aboutdialog.h"
#include "languagemanager.h"
#include "mainwindow.h"
#include "mainwindowstage.h"
#include "settingsmanager.h"
#include "thememanager.h"
#include "titlebar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

namespace {

QString mainWindowText(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QAction *actionWithText(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The stored theme and language as the shot shows them while it lives, so
// the menus' check marks agree with the look; the stored ones come back
// afterwards for the other scenes.
class ShownAppearance
{
public:
    ShownAppearance()
        : m_theme(SettingsManager::instance()->theme())
        , m_language(SettingsManager::instance()->language())
    {
        SettingsManager *settings = SettingsManager::instance();
        settings->setTheme(ThemeManager::instance()->theme() == ThemeManager::Light
                               ? QStringLiteral("Light")
                               : QStringLiteral("Dark"));
        settings->setLanguage(LanguageManager::instance()->language());
    }
    ~ShownAppearance()
    {
        SettingsManager::instance()->setTheme(m_theme);
        SettingsManager::instance()->setLanguage(m_language);
    }
    ShownAppearance(const ShownAppearance &) = delete;
    ShownAppearance &operator=(const ShownAppearance &) = delete;

private:
    QString m_theme;
    QString m_language;
};

// Opens `menu` (behind the overflow button when it is folded there) and in
// it the entry `entry`'s submenu; returns the area they cover.
QRect openMenu(MainWindowStage &stage, QMenu *menu, QAction *entry)
{
    TitleBar *titleBar = stage.window()->titleBar();
    QMenuBar *menuBar = titleBar->menuBar();
    QRect area;
    if (menuBar->actions().contains(menu->menuAction())) {
        menuBar->setActiveAction(menu->menuAction());
    } else if (auto *overflow
               = titleBar->findChild<QToolButton *>(QStringLiteral("overflowButton"))) {
        QMenu *folded = overflow->menu();
        folded->popup(overflow->mapToGlobal(QPoint(0, overflow->height())));
        stage.run(300);
        folded->setActiveAction(menu->menuAction());
        area = folded->geometry();
    }
    stage.run(400);
    area = area.united(menu->geometry());
    if (entry) {
        menu->setActiveAction(entry);
        stage.run(400);
        area = area.united(entry->menu()->geometry());
    }
    return area;
}

// Opens the title bar's menu `menuName` and in it the submenu `submenuText`,
// shoots the window's top with the menus and closes them.
void shootMenu(Shooter &shooter, const QString &name, const char *menuName, const char *submenuText)
{
    const ShownAppearance appearance;
    MainWindowStage stage(shooter, QSize(850, 580), true);
    stage.run(1500);
    MainWindow *window = stage.window();
    auto *menu = window->titleBar()->menuBar()->findChild<QMenu *>(QLatin1String(menuName));
    QAction *entry = menu ? actionWithText(menu, mainWindowText(submenuText)) : nullptr;
    if (!entry || !entry->menu()) {
        shooter.fail(QStringLiteral("no submenu ") + QLatin1String(submenuText));
        return;
    }
    QRect area = window->frameGeometry();
    area.setHeight(40);
    area = area.united(openMenu(stage, menu, entry));
    if (!entry->menu()->isVisible())
        shooter.fail(QStringLiteral("the submenu did not open: ") + QLatin1String(submenuText));
    shooter.saveArea(area.adjusted(0, 0, 24, 24), name);
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    stage.run(100);
}

} // namespace

void addMenuScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("menu-file"), [](Shooter &shooter) {
                       shootMenu(shooter, QStringLiteral("menu-file"), "fileMenu",
                                 "Power On State");
                   }});
    scenes.append({QStringLiteral("menu-device"), [](Shooter &shooter) {
                       shootMenu(shooter, QStringLiteral("menu-device"), "deviceMenu",
                                 "USB Connect");
                   }});
    scenes.append({QStringLiteral("menu-system-theme"), [](Shooter &shooter) {
                       shootMenu(shooter, QStringLiteral("menu-system-theme"), "systemMenu",
                                 "Theme");
                   }});
    scenes.append({QStringLiteral("menu-system-language"), [](Shooter &shooter) {
                       shootMenu(shooter, QStringLiteral("menu-system-language"), "systemMenu",
                                 "Language");
                   }});

    // The System menu's About over the running window, with no meter
    // connected (its rows show "-").
    scenes.append({QStringLiteral("about-in-window"), [](Shooter &shooter) {
                       qApp->setProperty("GuiVersion", QStringLiteral("1.0.8"));
                       qApp->setProperty("ApiVersion", QStringLiteral("1.0.0"));
                       MainWindowStage stage(shooter, QSize(850, 580), true);
                       stage.run(1500);
                       MainWindow *window = stage.window();
                       auto *system = window->titleBar()->menuBar()->findChild<QMenu *>(
                           QStringLiteral("systemMenu"));
                       QAction *about
                           = system ? actionWithText(system, mainWindowText("About")) : nullptr;
                       if (!about) {
                           shooter.fail(QStringLiteral("no About entry"));
                           return;
                       }
                       bool shot = false;
                       // Shot from inside the dialog's own loop.
                       QTimer::singleShot(0, window, [&] {
                           stage.run(600);
                           if (auto *dialog
                               = qobject_cast<AboutDialog *>(QApplication::activeModalWidget())) {
                               shot = true;
                               stage.save(QStringLiteral("about-in-window"));
                               dialog->close();
                           }
                       });
                       about->trigger();
                       if (!shot)
                           shooter.fail(QStringLiteral("the About box did not open"));
                   }});
}
