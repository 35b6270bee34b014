#pragma once

// The modal "About" box: the program's GUI version, the meter access layer's
// version, and the UID, serial number and revision of the connected meter
// taken from its identity string.

#include "dialog.h"

#include <memory>

namespace Ui {
class AboutDialog;
}

class AboutDialog : public Controls::Dialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    // Fills the UID, serial number and revision rows from the meter's
    // identity string; empty when no meter identified itself.
    void setDeviceInfo(const QString &idn);

    static QString styleSheetForTheme(bool light);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::AboutDialog> ui;
};

// The text shown for one comma-separated field of an identity string
// (numbered from 0): the field trimmed, its control and format characters
// marked, or "-" when it is missing, blank or "NULL" in any letter case.
QString identityFieldText(const QString &idn, int field);
