#pragma once

// The application's colour theme: the colour tables of the dark and the light
// theme, the themed images, and the theme style sheet applied to the whole
// application. GUI thread only.

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QObject>
#include <QString>

class ThemeManager : public QObject
{
    Q_OBJECT

public:
    // Any value other than Dark counts as Light.
    enum Theme { Dark = 0, Light = 1 };
    Q_ENUM(Theme)

    // Created on first use, dark, and never destroyed.
    static ThemeManager *instance();

    Theme theme() const { return m_theme; }

    // Stores the theme, applies its style sheet and announces it, also when
    // the theme is the one already in force.
    void setTheme(ThemeManager::Theme theme);

    // Colours of the current theme; an invalid colour for a key the table
    // does not hold.
    QColor color(const QString &key) const;
    QColor textColor() const;
    QColor chartBackground() const;
    QColor chartAxisColor() const;
    QColor chartBasePenColor() const;
    QColor meterBorderColor() const;
    QColor meterScaleBarColor() const;
    QColor meterScaleBarBorder() const;
    QColor meterTickMajorColor() const;
    QColor meterTickMediumColor() const;
    QColor meterTickMinorColor() const;
    QColor meterTickLabelColor() const;

    // The image of an icon kind (see themeIconPath) in the current theme and
    // the stored language; a null icon for a kind without image.
    QIcon icon(int kind) const;

signals:
    void themeChanged(ThemeManager::Theme theme);

private:
    ThemeManager();
    ~ThemeManager() override;
    Q_DISABLE_COPY(ThemeManager)

    void updateStyleSheet();

    Theme m_theme = Dark;
    QMap<QString, QColor> m_darkColors;
    QMap<QString, QColor> m_lightColors;
};

// Resource path of an icon kind: 0 and 1 the logo (Chinese or not), 2 "enter",
// 5 minimise, 6 maximise, 7 restore, 8 close; empty for every other kind.
QString themeIconPath(int kind, int theme, bool chinese);

// File name of the theme's style sheet in the configuration folder.
QString themeStyleSheetName(int theme);

// The icon at path, or at path + ".svg" when there is no file at path; a
// null icon when neither exists.
QIcon themeIconFromPath(const QString &path);
