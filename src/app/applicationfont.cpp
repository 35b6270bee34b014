#include "applicationfont.h"

#include <QDebug>
#include <QFontDatabase>

namespace {

const char *const applicationFamily = "HarmonyOS Sans SC";

} // namespace

QStringList applicationFontPaths()
{
    QStringList paths;
    for (const char *name :
         {"HarmonyOS_Sans_SC_Black", "HarmonyOS_Sans_SC_Bold", "HarmonyOS_Sans_SC_Light",
          "HarmonyOS_Sans_SC_Medium", "HarmonyOS_Sans_SC_Regular", "HarmonyOS_Sans_SC_Thin"}) {
        paths << QStringLiteral(":/App/Font/") + QLatin1String(name) + QStringLiteral(".ttf");
    }
    return paths;
}

void loadApplicationFonts(bool verbose)
{
    for (const QString &path : applicationFontPaths()) {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id == -1) {
            qWarning().noquote() << "Failed to load font:" << path;
            continue;
        }
        if (verbose) {
            // ":/App/Font/HarmonyOS_Sans_SC_Bold.ttf" is listed as "HarmonyOS_Sans_SC_Bold".
            const QString baseName
                = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).chopped(int(qstrlen(".ttf")));
            qDebug().noquote() << "Loaded font:" << baseName << "->"
                               << QFontDatabase::applicationFontFamilies(id);
        }
    }
}

void substituteApplicationFontFamily()
{
    QFont::insertSubstitution(QLatin1String(applicationFamily), QStringLiteral("Noto Sans CJK SC"));
}

QFont applicationFont()
{
    QFont font(QLatin1String(applicationFamily), 9);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}
