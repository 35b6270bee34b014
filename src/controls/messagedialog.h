#pragma once

// The application's one OK/Cancel question box: a themed, application-modal
// frameless dialog with a text, "Cancel" and "OK", and its own close button.

#include "dialog.h"

#include <QMargins>

class QLabel;
class QPushButton;

class MessageDialog : public Controls::Dialog
{
    Q_OBJECT

public:
    explicit MessageDialog(QWidget *parent = nullptr);

    // Asks and returns true only when the user answered OK. A null parent
    // means the main window.
    static bool confirm(QWidget *parent, const QString &title, const QString &text);

    // The text block's margins for a text this many pixels wide: short texts
    // are indented further.
    static QMargins textMargins(int textAdvance);

    // The style sheet filled with the colours of the light or the dark theme.
    static QString themedStyleSheet(bool light);

signals:
    void okClicked();
    void cancelClicked();

private:
    void onCancel();

    QLabel *m_textLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
};
