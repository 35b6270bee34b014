#pragma once

// The application's icon, shared by the application object and the main
// window.

#include <QIcon>

QIcon appIcon();
