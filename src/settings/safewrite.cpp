#include "safewrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>

namespace {

bool fail(const QString &path, const QString &cause, QString *error)
{
    qWarning().noquote()
        << QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), cause);
    if (error)
        *error = cause;
    return false;
}

using KeyValues = QMap<QString, QVariant>;

KeyValues keyValues(const QSettings &settings)
{
    KeyValues values;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        values.insert(key, settings.value(key));
    return values;
}

// True when a reader finds in the file at `path` exactly `expected`, i.e.
// the file was not cut short on its way to disk. The path must be one that
// no QSettings has opened before: QSettings answers from its cache for a
// file it has just written.
bool readsBackAs(const QString &path, const KeyValues &expected)
{
    QSettings reader(path, QSettings::IniFormat);
    reader.setIniCodec("UTF-8");
    const KeyValues found = keyValues(reader);
    if (reader.status() != QSettings::NoError || found.keys() != expected.keys())
        return false;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        // Compared as QVariants: a number written reads back as its text.
        if (found.value(it.key()) != it.value())
            return false;
    }
    return true;
}

} // namespace

bool writeFileSafely(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, file.errorString(), error);
    // Small contents stay in the device's buffer until flushed, and commit()
    // would rename whatever reached the disk; flush and check first.
    if (file.write(bytes) != bytes.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        const QString cause = file.errorString();
        file.cancelWriting();
        return fail(path, cause, error);
    }
    if (!file.commit())
        return fail(path, file.errorString(), error);
    return true;
}

bool writeIniValueSafely(const QString &path, const QString &key, const QVariant &value,
                         QString *error)
{
    QByteArray previous;
    if (QFileInfo::exists(path)) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            return fail(path, old.errorString(), error);
        previous = old.readAll();
    }

    // QSettings composes the new text in a copy beside the file; the copy is
    // checked by reading it back before it replaces the file.
    QString stagingPath;
    {
        QTemporaryFile staging(QDir(QFileInfo(path).absolutePath())
                                   .filePath(QLatin1Char('.') + QFileInfo(path).fileName()
                                             + QStringLiteral(".XXXXXX")));
        staging.setAutoRemove(false);
        if (!staging.open())
            return fail(path, staging.errorString(), error);
        stagingPath = staging.fileName();
        if (staging.write(previous) != previous.size() || !staging.flush()) {
            const QString cause = staging.errorString();
            staging.close();
            QFile::remove(stagingPath);
            return fail(path, cause, error);
        }
    }

    KeyValues written;
    bool whole = false;
    {
        QSettings settings(stagingPath, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(key, value);
        settings.sync();
        whole = settings.status() == QSettings::NoError;
        written = keyValues(settings);
    }
    // Read back under a name QSettings has not cached.
    const QString checkPath = stagingPath + QLatin1Char('~');
    whole = whole && QFile::rename(stagingPath, checkPath);
    whole = whole && readsBackAs(checkPath, written);
    QByteArray composed;
    if (whole) {
        QFile staged(checkPath);
        whole = staged.open(QIODevice::ReadOnly);
        composed = staged.readAll();
    }
    QFile::remove(stagingPath);
    QFile::remove(checkPath);
    if (!whole)
        return fail(path, QStringLiteral("the new text did not reach the disk whole"), error);
    return writeFileSafely(path, composed, error);
}
