/*
 * Stands between the stored texts and the language and theme managers. Texts are normalized both
 * when read and when written, so a setting stored in another spelling still reaches the managers
 * in its usual form. Only apply calls those managers; the setters here just store.
 */
#include "appearanceprofile.h"

#include "languagemanager.h"
#include "settingsmanager.h"

#include <QDebug>

namespace {

bool sameWord(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool startupVerbose()
{
    // The static reads the environment once, at the first call. An unset or non-numeric variable
    // counts as 0 and keeps the log quiet.
    static const bool verbose = qEnvironmentVariableIntValue("CVL_STARTUP_VERBOSE_LOG") != 0;
    return verbose;
}

} // namespace

// Normalizing a result again leaves it unchanged, so doing it on both write and read is harmless.
// " EN " becomes "English", while an unlisted "de" passes through as "de".
QString normalizeLanguage(const QString &text)
{
    const QString t = text.trimmed();
    if (sameWord(t, QStringLiteral("zh_CN")) || sameWord(t, QStringLiteral("中文")))
        return QStringLiteral("zh_CN");
    if (sameWord(t, QStringLiteral("ru")) || sameWord(t, QStringLiteral("Русский")))
        return QStringLiteral("ru");
    if (t.isEmpty() || sameWord(t, QStringLiteral("en")) || sameWord(t, QStringLiteral("English")))
        return QStringLiteral("English");
    return t;
}

// Blanks are not trimmed here, unlike in normalizeLanguage: "LIGHT" gives "Light", but " Light"
// gives "Dark".
QString normalizeTheme(const QString &text)
{
    return sameWord(text, QStringLiteral("Light")) ? QStringLiteral("Light")
                                                   : QStringLiteral("Dark");
}

AppearanceProfile *AppearanceProfile::instance()
{
    static AppearanceProfile profile;
    return &profile;
}

void AppearanceProfile::apply()
{
    const QString lang = language();
    LanguageManager::instance()->setLanguage(lang);
    if (startupVerbose())
        qDebug().noquote() << "Applied appearance language:" << lang;

    const ThemeManager::Theme t = theme();
    ThemeManager::instance()->setTheme(t);
    if (startupVerbose())
        qDebug().noquote() << "Applied appearance theme:"
                           << (t == ThemeManager::Light ? "Light" : "Dark");
}

QString AppearanceProfile::language() const
{
    return normalizeLanguage(SettingsManager::instance()->language());
}

bool AppearanceProfile::isChinese() const
{
    // An exact comparison is enough, because language() has already turned the known spellings,
    // such as "中文", into "zh_CN".
    return language() == QLatin1String("zh_CN");
}

ThemeManager::Theme AppearanceProfile::theme() const
{
    return themeName() == QLatin1String("Light") ? ThemeManager::Light : ThemeManager::Dark;
}

QString AppearanceProfile::themeName() const
{
    return normalizeTheme(SettingsManager::instance()->theme());
}

void AppearanceProfile::setLanguage(const QString &language)
{
    SettingsManager::instance()->setLanguage(normalizeLanguage(language));
}

void AppearanceProfile::setTheme(ThemeManager::Theme theme)
{
    SettingsManager::instance()->setTheme(theme == ThemeManager::Light ? QStringLiteral("Light")
                                                                       : QStringLiteral("Dark"));
}

void AppearanceProfile::setThemeName(const QString &themeName)
{
    SettingsManager::instance()->setTheme(normalizeTheme(themeName));
}
