// Scenes of the application shell's dialogs: the Ethernet connect dialog
// idle, connecting and failed, the Ethernet configuration dialog without a
// meter, with a meter's values over either link and after a refused write,
// and the About box with a meter's identity.

#include "scenes.h"

#include "aboutdialog.h"
#include "ethconfigdialog.h"
#include "ethconnectdialog.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QVariant>

namespace {

// Shows the dialog over the main window as the window will, shoots it and
// closes it again.
void shootDialog(Shooter &shooter, Controls::Dialog &dialog, const QString &name)
{
    dialog.showWithBlocker();
    shooter.settle();
    shooter.saveMainWindowArea(name);
    dialog.hide();
    shooter.settle(100);
}

// Idle, or with Connect pressed (no one answers it here), or failed.
void shootConnect(Shooter &shooter, const QString &name, bool press, bool fail)
{
    EthConnectDialog dialog(shooter.mainWindow());
    if (press) {
        dialog.findChild<QPushButton *>(QStringLiteral("connectButton"))->click();
        if (fail)
            dialog.showConnectionFailed();
    }
    shootDialog(shooter, dialog, name);
}

enum class ConfigScene { NoMeter, Serial, Tcp, Refused };

void shootConfig(Shooter &shooter, const QString &name, ConfigScene scene)
{
    const bool connected = scene != ConfigScene::NoMeter;
    const bool serial = scene == ConfigScene::Serial || scene == ConfigScene::Refused;
    EthConfigDialog dialog(connected, serial, shooter.mainWindow());
    if (connected) {
        dialog.setEthConfig(QStringLiteral("192.168.10.25"), 5025, QStringLiteral("255.255.255.0"),
                            QStringLiteral("192.168.10.1"));
    }
    if (scene == ConfigScene::Refused) {
        dialog.applyConfig();
        dialog.showEthConfigResult(false, QStringLiteral("STATUS_ERROR_DEVICE"));
    }
    shootDialog(shooter, dialog, name);
}

void shootAbout(Shooter &shooter)
{
    // What start-up publishes.
    qApp->setProperty("GuiVersion", QStringLiteral("1.0.8"));
    qApp->setProperty("ApiVersion", QStringLiteral("1.0.0"));
    AboutDialog dialog(shooter.mainWindow());
    dialog.setDeviceInfo(QStringLiteral("KESTRIN,SN24031507,V2.1.0,A7F3C2D19B04"));
    shootDialog(shooter, dialog, QStringLiteral("about"));
}

} // namespace

void addShellDialogScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("eth-connect"), [](Shooter &shooter) {
                       shootConnect(shooter, QStringLiteral("eth-connect"), false, false);
                   }});
    scenes.append({QStringLiteral("eth-connect-connecting"), [](Shooter &shooter) {
                       shootConnect(shooter, QStringLiteral("eth-connect-connecting"), true, false);
                   }});
    scenes.append({QStringLiteral("eth-connect-failed"), [](Shooter &shooter) {
                       shootConnect(shooter, QStringLiteral("eth-connect-failed"), true, true);
                   }});
    scenes.append({QStringLiteral("eth-config-no-meter"), [](Shooter &shooter) {
                       shootConfig(shooter, QStringLiteral("eth-config-no-meter"),
                                   ConfigScene::NoMeter);
                   }});
    scenes.append({QStringLiteral("eth-config-serial"), [](Shooter &shooter) {
                       shootConfig(shooter, QStringLiteral("eth-config-serial"),
                                   ConfigScene::Serial);
                   }});
    scenes.append({QStringLiteral("eth-config-tcp"), [](Shooter &shooter) {
                       shootConfig(shooter, QStringLiteral("eth-config-tcp"), ConfigScene::Tcp);
                   }});
    scenes.append({QStringLiteral("eth-config-refused"), [](Shooter &shooter) {
                       shootConfig(shooter, QStringLiteral("eth-config-refused"),
                                   ConfigScene::Refused);
                   }});
    scenes.append({QStringLiteral("about"), shootAbout});
}
