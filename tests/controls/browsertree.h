#pragma once

// A real folder tree to browse, in a temporary folder:
//
//   root/            a.xml, b.txt, notes.ini, state.1.xml, a.b.c.xml,
//                    sub/ (inner.xml, deeper/), zeta/,
//                    symbolic links that lead out of the root:
//                    link -> ../outside, far.xml -> ../outside/deep/far.xml,
//                    ghost.xml -> ../outside/ghost.xml (to nothing yet),
//                    and links that stay inside it:
//                    inward -> sub, alias.xml -> sub/inner.xml
//   outside/         deep/ (far.xml)
//   rootlink -> root (the root reached through a symbolic link)
//   sibling/, rootside/

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

class BrowserTree
{
public:
    BrowserTree()
    {
        const QDir base(m_dir.path());
        for (const char *folder :
             {"root/sub/deeper", "root/zeta", "outside/deep", "sibling", "rootside"})
            m_ok = base.mkpath(QString::fromLatin1(folder)) && m_ok;
        for (const char *file : {"root/a.xml", "root/b.txt", "root/notes.ini", "root/state.1.xml",
                                 "root/a.b.c.xml", "root/sub/inner.xml", "outside/deep/far.xml"})
            m_ok = write(QString::fromLatin1(file)) && m_ok;
        const char *const links[][2] = {{"../outside", "root/link"},
                                        {"../outside/deep/far.xml", "root/far.xml"},
                                        {"../outside/ghost.xml", "root/ghost.xml"},
                                        {"sub", "root/inward"},
                                        {"sub/inner.xml", "root/alias.xml"}};
        for (const auto &link : links)
            m_ok = QFile::link(QString::fromLatin1(link[0]), path(QString::fromLatin1(link[1])))
                && m_ok;
        m_ok = QFile::link(path("root"), path("rootlink")) && m_ok;
    }

    bool isValid() const { return m_dir.isValid() && m_ok; }

    // An absolute path below the temporary folder, cleaned.
    QString path(const QString &relative = QString()) const
    {
        return QDir::cleanPath(m_dir.path() + QLatin1Char('/') + relative);
    }
    QString root() const { return path(QStringLiteral("root")); }

private:
    bool write(const QString &relative)
    {
        QFile file(path(relative));
        return file.open(QIODevice::WriteOnly) && file.write("<PowerMeterState/>\n") > 0;
    }

    QTemporaryDir m_dir;
    bool m_ok = true;
};
