#pragma once

// The frame both Ethernet dialogs are built in: the title bar with its close
// button, a form of line edits, a status line under it and one centred
// button at the bottom.

class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QSize;
class QString;
class QVBoxLayout;

namespace Controls {
class Dialog;
}

// Names, sizes and titles the modal dialog, gives it the 35-pixel title bar
// with a close button named `closeButtonName` and returns the layout of its
// content, where the form goes first.
QVBoxLayout *buildEthDialogFrame(Controls::Dialog *dialog, const char *objectName,
                                 const QSize &size, const QString &title,
                                 const char *closeButtonName);

// Readies a field of the form for touch, without an input-method pop-up,
// with `filter` watching its presses.
void prepareEthEdit(QLineEdit *edit, QObject *filter);

// Appends the hidden "statusLabel" and the stretch above the buttons.
QLabel *addEthStatusLabel(QVBoxLayout *layout);

// Appends the "buttonBox" row with one centred button.
QPushButton *addEthButtonRow(QVBoxLayout *layout, const QString &text, const char *objectName);

// The status line's look: red for an error, else the theme's text colour in
// the light theme and white in the dark one.
QString ethStatusStyleSheet(bool isError);
