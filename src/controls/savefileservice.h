#pragma once

// Asks the user for a file name to save under, through the platform's file
// dialog. One request at a time, GUI thread only.

#include <QString>

#include <functional>

class QFileDialog;

namespace Controls {
class KvSaveFileDlg;
}

class SaveFileService
{
public:
    using Callback = std::function<void()>;

    static SaveFileService *instance();

    // Proposes fileName in folder; a name typed without an extension gets
    // the suffix. Blocks until the user has decided; the accepted callback
    // runs before the call returns. A cancel calls nothing.
    void save(const QString &title, const QString &fileName, const QString &suffix,
              const QString &folder, Callback accepted);

    // The path of the last request's dialog, "" before the first request.
    QString selectedFile() const;

    // The name filter for one suffix: "xml(*.xml)".
    static QString nameFilter(const QString &suffix);

private:
    SaveFileService();
    ~SaveFileService();
    SaveFileService(const SaveFileService &) = delete;
    SaveFileService &operator=(const SaveFileService &) = delete;

    void onAccepted();

    QFileDialog *m_dialog = nullptr;
    Callback m_accepted;
    // The toolkit's own save dialog, created with the service and kept
    // hidden; requests go to the platform's dialog.
    Controls::KvSaveFileDlg *m_toolkitDialog = nullptr;
};
