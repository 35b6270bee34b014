#pragma once

// Whether the system's devices may have changed, asked without listing them:
// the kernel reports each device node added to or removed from /dev, and
// each record udev rewrites in /run/udev/data, to a watch on those folders
// (inotify). Asking costs one system call, so a caller can ask before every
// listing and list again only when the answer is yes.

#include <QString>
#include <QStringList>

namespace Platform {

class DeviceChangeWatch
{
public:
    // Watches those of `folders` that exist.
    explicit DeviceChangeWatch(const QStringList &folders = deviceFolders());
    ~DeviceChangeWatch();

    DeviceChangeWatch(const DeviceChangeWatch &) = delete;
    DeviceChangeWatch &operator=(const DeviceChangeWatch &) = delete;

    // The folders where the system's device nodes and udev's records appear.
    static QStringList deviceFolders();

    // True when an entry of a watched folder has appeared, gone or been
    // renamed since the last call. Also true on the first call, once after
    // the kernel dropped events, and on every call when the watch cannot
    // tell: nothing could be watched, or a watched folder went away. Not
    // thread-safe; its owner serialises the calls.
    bool takeChanges();

    // False when the answer is always yes.
    bool isWatching() const { return m_fd >= 0 && !m_broken; }

private:
    int m_fd = -1;
    bool m_asked = false;
    bool m_broken = false;
};

} // namespace Platform
