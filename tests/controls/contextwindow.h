#pragma once

// A main window shown and registered with the GUI context for as long as the
// object lives, as the dialogs and toasts under test expect one to frame and
// centre them.

#include "guicontext.h"

#include <QMainWindow>
#include <QTest>

class ContextWindow
{
public:
    ContextWindow()
    {
        window.resize(900, 600);
        Utils::GUIContext::instance()->setMainWindow(&window);
        window.show();
    }
    ~ContextWindow() { Utils::GUIContext::instance()->setMainWindow(nullptr); }
    ContextWindow(const ContextWindow &) = delete;
    ContextWindow &operator=(const ContextWindow &) = delete;

    bool waitForExposed() { return QTest::qWaitForWindowExposed(&window); }

    QMainWindow window;
};
