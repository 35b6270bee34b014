#pragma once

// Asks the user for an existing file of given suffixes, or for a folder,
// through the platform's file dialog. One request at a time, GUI thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;

namespace Controls {
class KvOpenFileDlg;
}

class OpenFileService
{
public:
    using Callback = std::function<void()>;

    // Values of the open type; any value but File asks for a folder.
    enum OpenType { File = 0, Folder = 1 };

    static OpenFileService *instance();

    // Blocks until the user has decided. The matching callback runs before
    // the call returns; empty callbacks are skipped.
    void open(int openType, const QString &folder, const QString &suffix, Callback accepted,
              Callback rejected);
    void open(int openType, const QString &folder, const QStringList &suffixes, Callback accepted,
              Callback rejected);

    // The path of the last request's dialog, "" before the first request.
    // Says nothing about whether the user accepted.
    QString selectedFile() const;

    // The name filter for a list of suffixes: "(*.a *.b )".
    static QString nameFilter(const QStringList &suffixes);

private:
    OpenFileService();
    ~OpenFileService();
    OpenFileService(const OpenFileService &) = delete;
    OpenFileService &operator=(const OpenFileService &) = delete;

    void onAccepted();
    void onRejected();

    QFileDialog *m_dialog = nullptr;
    Callback m_accepted;
    Callback m_rejected;
    // The toolkit's own open dialog, created with the service and kept
    // hidden; requests go to the platform's dialog.
    Controls::KvOpenFileDlg *m_toolkitDialog = nullptr;
};
