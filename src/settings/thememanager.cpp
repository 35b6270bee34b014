#include "thememanager.h"

#include "appearanceprofile.h"
#include "configdir.h"

#include <QApplication>
#include <QDebug>
#include <QFile>

namespace {

// Takes an int so that the free functions' plain theme numbers and the enum share one test: 0 is
// dark, while 1, 2 and -1 all come out light.
bool isLight(int theme)
{
    return theme != ThemeManager::Dark;
}

// Read at each call, unlike the other diagnostic switches.
bool themeVerbose()
{
    // An unset variable or a text that is not a number reads as 0, which keeps the messages off;
    // "1" turns them on.
    return qEnvironmentVariableIntValue("CVL_THEME_VERBOSE_LOG") != 0;
}

QString themeWord(int theme)
{
    return isLight(theme) ? QStringLiteral("Light") : QStringLiteral("Dark");
}

} // namespace

// The language matters only for the logo kinds. The paths carry no file extension, so they are
// meant to go through themeIconFromPath(), which can add one.
QString themeIconPath(int kind, int theme, bool chinese)
{
    const bool light = isLight(theme);
    switch (kind) {
    case 0:
    case 1:
        if (chinese)
            return light ? QStringLiteral(":/App/Image/chineseLogoSVG_light")
                         : QStringLiteral(":/App/Image/chineseLogoPNG_dark");
        return light ? QStringLiteral(":/App/Image/logo_light")
                     : QStringLiteral(":/App/Image/logo_dark");
    case 2:
        // One image serves both themes.
        return QStringLiteral(":/App/Image/enter");
    case 5:
        return light ? QStringLiteral(":/App/Image/min_light") : QStringLiteral(":/App/Image/min");
    case 6:
        return light ? QStringLiteral(":/App/Image/max_light") : QStringLiteral(":/App/Image/max");
    case 7:
        return light ? QStringLiteral(":/App/Image/recover_light")
                     : QStringLiteral(":/App/Image/recover");
    case 8:
        return light ? QStringLiteral(":/App/Image/close_light")
                     : QStringLiteral(":/App/Image/close");
    default:
        // Kinds such as 3, 4 or 9 end here. icon() tests for the empty path and gives back a null
        // icon without looking for a file.
        return QString();
    }
}

QString themeStyleSheetName(int theme)
{
    return isLight(theme) ? QStringLiteral("theme-tablet-light.css")
                          : QStringLiteral("theme-tablet.css");
}

QIcon themeIconFromPath(const QString &path)
{
    // Qt builds a non-null icon from a file name that does not exist (it only
    // fails when drawn), and the SVG engine's null test tries to read the
    // file; asking for the file first keeps "no image" a null icon.
    const QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    // With ":/App/Image/min" the plain path is tried first, and ":/App/Image/min.svg" only when
    // that gave no icon. A plain file therefore wins when both exist.
    if (icon.isNull()) {
        const QString svgPath = path + QStringLiteral(".svg");
        if (QFile::exists(svgPath)) {
            const QIcon svg(svgPath);
            if (!svg.isNull())
                return svg;
        }
    }
    // Either the icon of the plain path or a null icon, since a usable SVG has already been
    // returned above.
    return icon;
}

ThemeManager *ThemeManager::instance()
{
    static ThemeManager *manager = nullptr;
    // Check and creation are two steps without a lock, so the first call has to come from the GUI
    // thread like all the others.
    if (!manager)
        manager = new ThemeManager;
    return manager;
}

ThemeManager::ThemeManager()
{
    // Queued connections and signal spies need the type by name.
    qRegisterMetaType<ThemeManager::Theme>("ThemeManager::Theme");
    struct Entry
    {
        const char *key;
        QColor dark;
        QColor light;
    };
    const Entry table[] = {
        {"borderColor", QColor("#3E4349"), QColor("#bab4af")},
        {"backgroundColor", QColor("#1e1e1e"), QColor("#ffffff")},
        {"textColor", QColor("#aec4d0"), QColor("#2c3a45")},
        {"highlightColor", QColor("#2f536c"), QColor("#E3F2FD")},
        {"buttonColor", QColor("#252e35"), QColor("#F5F5F5")},
        {"statusBarColor", QColor("#192f4c"), QColor("#E0E0E0")},
        {"chartBackground", QColor(0, 0, 0), QColor("#F4F4F4")},
        {"chartGridColor", QColor(47, 83, 108), QColor(200, 200, 200)},
        {"chartAxisColor", QColor(174, 196, 208), QColor(44, 58, 69)},
        {"chartBasePenColor", QColor(62, 67, 73), QColor(186, 180, 175)},
        {"meterBackgroundStart", QColor(30, 30, 30), QColor(225, 225, 225)},
        {"meterBackgroundEnd", QColor(30, 30, 30), QColor(225, 225, 225)},
        {"meterBorderColor", QColor(62, 67, 73), QColor(186, 180, 175)},
        {"meterScaleBarColor", QColor(20, 20, 20), QColor(230, 230, 230)},
        {"meterScaleBarBorder", QColor(20, 20, 20), QColor(200, 200, 200)},
        {"meterTickMajorColor", QColor(160, 160, 160), QColor(80, 80, 80)},
        {"meterTickMediumColor", QColor(120, 120, 120), QColor(120, 120, 120)},
        {"meterTickMinorColor", QColor(90, 90, 90), QColor(170, 170, 170)},
        {"meterTickLabelColor", QColor(204, 204, 204), QColor(44, 58, 69)},
        {"meterUnitTextColor", QColor(204, 204, 204), QColor(44, 58, 69)},
        {"meterIndicatorAvgPenColor", QColor(200, 255, 200), QColor(0, 170, 85)},
        {"meterIndicatorPkPenColor", QColor(255, 200, 200), QColor(204, 34, 34)},
        {"displayInfoColor", QColor(174, 196, 208), QColor(44, 58, 69)},
        {"displayStatusColor", QColor(47, 83, 108), QColor(227, 242, 253)},
    };
    for (const Entry &entry : table)
        m_darkColors.insert(QLatin1String(entry.key), entry.dark);
    for (const Entry &entry : table)
        m_lightColors.insert(QLatin1String(entry.key), entry.light);
}

ThemeManager::~ThemeManager() = default;

void ThemeManager::setTheme(ThemeManager::Theme theme)
{
    // Out-of-range values are light everywhere in this class; storing them as
    // Light keeps listeners that compare with Light in agreement.
    m_theme = isLight(theme) ? Light : Dark;
    // The sheet is applied before the signal, so slots that restyle or repaint already find it in
    // force. A sheet that cannot be read does not stop the signal: theme() and the colours have
    // switched by then, and listeners must still follow.
    updateStyleSheet();
    emit themeChanged(m_theme);
}

// Works from m_theme, so the new theme has to be stored before the call.
void ThemeManager::updateStyleSheet()
{
    const bool verbose = themeVerbose();
    if (verbose)
        qDebug().noquote() << "Theme changed to:" << themeWord(m_theme);

    const QString path = resolveConfigFile(themeStyleSheetName(m_theme));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The sheet in force stays: a half-styled window is better than none.
        qWarning().noquote() << "Failed to load theme CSS:" << path;
        return;
    }
    if (verbose)
        qDebug().noquote() << "Loading theme CSS:" << path;
    // The cast gives null when there is no application object or it is not a widget application;
    // the style sheet is then left unread. An empty file is no failure: it sets an empty sheet and
    // so removes the previous one.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(QString::fromUtf8(file.readAll()));
}

QColor ThemeManager::color(const QString &key) const
{
    // Bound by reference, so a lookup copies no map.
    const QMap<QString, QColor> &colors = isLight(m_theme) ? m_lightColors : m_darkColors;
    // value() returns a default QColor, which is invalid, for an unknown key and adds nothing to
    // the map.
    return colors.value(key);
}

QColor ThemeManager::textColor() const
{
    return color(QStringLiteral("textColor"));
}

QColor ThemeManager::chartBackground() const
{
    return color(QStringLiteral("chartBackground"));
}

QColor ThemeManager::chartAxisColor() const
{
    return color(QStringLiteral("chartAxisColor"));
}

QColor ThemeManager::chartBasePenColor() const
{
    return color(QStringLiteral("chartBasePenColor"));
}

QColor ThemeManager::meterBorderColor() const
{
    return color(QStringLiteral("meterBorderColor"));
}

QColor ThemeManager::meterScaleBarColor() const
{
    return color(QStringLiteral("meterScaleBarColor"));
}

QColor ThemeManager::meterScaleBarBorder() const
{
    return color(QStringLiteral("meterScaleBarBorder"));
}

QColor ThemeManager::meterTickMajorColor() const
{
    return color(QStringLiteral("meterTickMajorColor"));
}

QColor ThemeManager::meterTickMediumColor() const
{
    return color(QStringLiteral("meterTickMediumColor"));
}

QColor ThemeManager::meterTickMinorColor() const
{
    return color(QStringLiteral("meterTickMinorColor"));
}

QColor ThemeManager::meterTickLabelColor() const
{
    return color(QStringLiteral("meterTickLabelColor"));
}

QIcon ThemeManager::icon(int kind) const
{
    // Theme and language are read at each call and nothing is cached. Icons handed out earlier
    // keep their image, so a caller has to ask again after either one changes.
    const QString path = themeIconPath(kind, m_theme, AppearanceProfile::instance()->isChinese());
    if (path.isEmpty())
        return QIcon();
    return themeIconFromPath(path);
}
