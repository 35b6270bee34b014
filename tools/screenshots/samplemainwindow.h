#pragma once

// A frameless window dressed as the main window: the title bar as its menu
// widget with menus like the application's, the frameless support set up as
// the main window sets it up, and the views' background below. Shared by the
// screenshot scenes and the window-drag check.

class QMainWindow;
class TitleBar;

// Parentless; the caller owns it.
QMainWindow *newSampleMainWindow();

TitleBar *sampleTitleBar(QMainWindow *window);
