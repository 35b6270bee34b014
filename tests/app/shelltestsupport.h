#pragma once

// Shared by the shell dialog tests: an application folder of their own for
// the settings hub, the theme switch, and the close images as pictures.

#include "configdir.h"
#include "controlsresources.h"
#include "thememanager.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

// Points the configuration folder at a temporary folder holding the theme
// sheets. Create it before anything touches the settings hub, which reads its
// files once.
class ShellTestFolder
{
public:
    ShellTestFolder()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QDir(m_root->path()).mkpath(QStringLiteral("configuration"));
        setApplicationDirOverride(m_root->path());
        // The theme sheets as the program ships them, so the dialogs are
        // tested under the rules that dress them.
        const QDir sheets(QStringLiteral(CORVALIS_THEME_SHEETS_DIR));
        for (const QString &name : sheets.entryList({QStringLiteral("*.css")}, QDir::Files))
            QFile::copy(sheets.filePath(name), configFilePath(name));
        Controls::initResources();
    }
    ~ShellTestFolder() { setApplicationDirOverride(QString()); }

    QString configFilePath(const QString &name) const
    {
        return QDir(m_root->path()).filePath(QStringLiteral("configuration/") + name);
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

inline void useTheme(bool light)
{
    ThemeManager::instance()->setTheme(light ? ThemeManager::Light : ThemeManager::Dark);
}

inline QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
}

inline QImage resourceImage(const QString &path)
{
    return iconImage(QIcon(path));
}
