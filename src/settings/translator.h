#pragma once

// Answers the application's translation calls from a language workbook: one
// table per language column, keyed by the English source text. Context,
// disambiguation and plural count are ignored, so one source text has one
// translation per language throughout the application. translate() may run on
// any thread while the tables stay unchanged; the language manager changes
// them only while the translator is out of the application, which Qt's own
// translator lock then keeps from any caller.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QIODevice;

class Translator : public QTranslator
{
    Q_OBJECT

public:
    explicit Translator(QObject *parent = nullptr);

    // Replaces every table with the workbook read from the open device. True
    // when the workbook has a sheet and at least one language column.
    bool loadWorkbook(QIODevice *device);

    // The language a name stands for (a header in any letter case, or a name
    // of the "Localization" row), or empty.
    QString resolveLanguage(const QString &name) const;

    // Makes the resolved language current; a name that resolves to nothing
    // keeps the current one.
    void setLanguage(const QString &name);

    QString currentLanguage() const { return m_currentLanguage; }
    // Language header names in the order the workbook first names them.
    QStringList languages() const { return m_languages; }

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;

private:
    QMap<QString, QMap<QString, QString>> m_translations;
    QMap<QString, QString> m_aliases;
    QStringList m_languages;
    QString m_currentLanguage;
};
