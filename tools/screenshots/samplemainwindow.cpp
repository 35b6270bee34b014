#include "samplemainwindow.h"

#include "framelesshelper.h"
#include "thememanager.h"
#include "titlebar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

QString mainWindowText(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The actions are connected to nothing here; they exist so that the menus have their entries to
// show.
void addSampleMenus(QMenuBar *menuBar)
{
    QMenu *file = menuBar->addMenu(mainWindowText("File"));
    file->addAction(mainWindowText("Save State"));
    file->addAction(mainWindowText("Recall State"));
    file->addSeparator();
    file->addAction(mainWindowText("Exit"));
    QMenu *device = menuBar->addMenu(mainWindowText("Device"));
    device->addAction(mainWindowText("USB Connect"));
    device->addAction(mainWindowText("ETH Connect"));
    device->addAction(mainWindowText("Disconnect"));
    QMenu *system = menuBar->addMenu(mainWindowText("System"));
    system->addAction(mainWindowText("Theme"));
    system->addAction(mainWindowText("Language"));
    QMenu *help = menuBar->addMenu(mainWindowText("Help"));
    help->addAction(mainWindowText("About"));
}

} // namespace

QMainWindow *newSampleMainWindow()
{
    const bool light = ThemeManager::instance()->theme() == ThemeManager::Light;
    auto *window
        = new QMainWindow(nullptr,
                          Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    window->setWindowTitle(QStringLiteral("Corvalis"));
    window->setMinimumSize(824, 530);
    window->resize(850, 580);

    auto *titleBar = new TitleBar(window);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setIcon(ThemeManager::instance()->icon(0));
    // QMainWindow takes ownership of the menu widget, so the title bar goes when the window does.
    window->setMenuWidget(titleBar);
    addSampleMenus(titleBar->menuBar());

    auto *helper = new FramelessHelper(window);
    helper->setTitleBarHeight(40);
    helper->addClientWidget(titleBar);
    for (QWidget *widget : titleBar->clientWidgets())
        helper->addClientWidget(widget);

    auto *central = new QWidget(window);
    // A plain QWidget child does not fill its own background by default; without this the palette
    // colour set below would not be painted.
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
    return window;
}

TitleBar *sampleTitleBar(QMainWindow *window)
{
    // Relies on the object name given in newSampleMainWindow and returns null for a window without
    // such a child.
    return window->findChild<TitleBar *>(QStringLiteral("titleBar"));
}
