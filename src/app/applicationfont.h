#pragma once

// The application's font: the font files start-up loads, the family it asks
// for and the installed family that stands in for it where those files are
// not shipped.

#include <QFont>
#include <QStringList>

// The resource paths of the six font files, in the order they are loaded.
QStringList applicationFontPaths();

// Loads the font files. Each that fails is reported with a warning; each that
// loads is listed with its families when `verbose` is set.
void loadApplicationFonts(bool verbose);

// Lets an installed family with Latin, Chinese and Cyrillic glyphs answer for
// the application's family when its files are missing; the real family wins
// when it is there.
void substituteApplicationFontFamily();

// "HarmonyOS Sans SC" at 9 points, antialiased.
QFont applicationFont();
