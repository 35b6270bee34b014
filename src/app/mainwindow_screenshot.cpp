// The screenshot command: the whole window to the clipboard and to a PNG file
// in the "images" folder beside the program, with a toast that tells which.

#include "mainwindow.h"

#include "configdir.h"
#include "devicelogmanager.h"
#include "notificationmessage.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>

namespace {

// Writes the whole image or nothing: a file cut short by a full disk is not
// left behind under the screenshot's name. On failure *error says why.
bool writePng(const QPixmap &pixmap, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "PNG");
    if (!writer.write(pixmap.toImage())) {
        *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

void MainWindow::onScreenshotClicked()
{
    const QPixmap pixmap = grab();
    QGuiApplication::clipboard()->setPixmap(pixmap, QClipboard::Clipboard);

    // Two shots within one second share the name; the second one wins.
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString fileName = QStringLiteral("%1.png").arg(name);
    const QString folder = QDir(applicationDir()).filePath(QStringLiteral("images"));
    const QString path = QDir(folder).filePath(fileName);

    QString error;
    bool saved = false;
    if (!QDir().mkpath(folder))
        error = tr("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder));
    else
        saved = writePng(pixmap, path, &error);

    QString message;
    QString icon;
    if (saved) {
        message = tr("Screenshot completed.") + QStringLiteral(";;;Local/") + fileName;
        icon = QStringLiteral(":/App/Image/complete.png");
    } else {
        // The copy on the clipboard is all there is: say so, and why.
        DeviceLogManager::instance()->logError(tr("System"),
                                               tr("The screenshot could not be saved as %1: %2")
                                                   .arg(QDir::toNativeSeparators(path), error));
        message = tr("Screenshot not saved.") + QStringLiteral(";;;")
            + tr("Only copied to the clipboard: %1").arg(error);
        icon = QStringLiteral(":/App/Image/failed.png");
    }
    QTimer::singleShot(0, this, [this, message, icon] {
        Controls::NotificationMessage::show(message, 4, this, icon);
    });
}
