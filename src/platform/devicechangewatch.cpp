#include "devicechangewatch.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>

#include <sys/inotify.h>
#include <unistd.h>

namespace Platform {

namespace {

// Entries appearing, going and renamed. Not writes or attribute changes: a
// program writing to /dev/null or a terminal changes no device.
constexpr uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The watched folder itself went, or its watch did.
constexpr uint32_t lostWatchEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

} // namespace

DeviceChangeWatch::DeviceChangeWatch(const QStringList &folders)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    int watched = 0;
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        if (inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                              entryEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR)
            >= 0) {
            ++watched;
        }
    }
    if (watched == 0) {
        close(m_fd);
        m_fd = -1;
    }
}

DeviceChangeWatch::~DeviceChangeWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

QStringList DeviceChangeWatch::deviceFolders()
{
    return {QStringLiteral("/dev"), QStringLiteral("/run/udev/data")};
}

bool DeviceChangeWatch::takeChanges()
{
    bool changed = !m_asked;
    m_asked = true;
    if (m_fd < 0)
        return true;

    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t size = read(m_fd, buffer, sizeof buffer);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN: all read. Anything else leaves the watch unable to tell.
            if (errno != EAGAIN)
                m_broken = true;
            break;
        }
        if (size == 0)
            break;
        for (ssize_t at = 0; at < size;) {
            // Any event is a change; lost events (IN_Q_OVERFLOW) are too, and
            // the next listing catches up with them.
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & lostWatchEvents)
                m_broken = true;
            changed = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return changed || m_broken;
}

} // namespace Platform
