#pragma once

// The stored language and theme in the forms the application uses: applied
// once at start-up, and new choices stored for the next start. Holds nothing
// of its own; every read and write goes through the settings hub.

#include "thememanager.h"

#include <QObject>
#include <QString>

class AppearanceProfile : public QObject
{
    Q_OBJECT

public:
    static AppearanceProfile *instance();

    // Hands the stored language to the language manager, then the stored
    // theme to the theme manager.
    void apply();

    QString language() const;
    bool isChinese() const;
    ThemeManager::Theme theme() const;
    QString themeName() const;

public slots:
    void setLanguage(const QString &language);
    // Light is stored as "Light", every other value as "Dark".
    void setTheme(ThemeManager::Theme theme);
    void setThemeName(const QString &themeName);

private:
    AppearanceProfile() = default;
    Q_DISABLE_COPY(AppearanceProfile)
};

// "zh_CN", "ru" or "English" for their known spellings (blanks around them
// ignored, any case; an empty text is English); any other text trimmed.
QString normalizeLanguage(const QString &text);

// "Light" for exactly that word in any case, else "Dark".
QString normalizeTheme(const QString &text);
