#pragma once

// Owns the application's one translator: loads "Language.xlsx" from the
// configuration folder once, selects the language and keeps the translator
// installed in the application. GUI thread only.
//
// Beside it stands Qt's own catalogue of the same language, for the texts of
// Qt's widgets that the program shows as they are (the file dialog of Save
// State and Recall State where the platform has none of its own): without
// it such a dialog would mix the workbook's words with Qt's English ones.
// The workbook's translator is asked first.

#include "translator.h"

#include <QObject>
#include <QString>
#include <QTranslator>

class LanguageManager : public QObject
{
    Q_OBJECT

public:
    // Created on first use and never destroyed.
    static LanguageManager *instance();

    // The language name last applied, as the caller gave it.
    QString language() const { return m_language; }
    bool isWorkbookLoaded() const { return m_workbookLoaded; }
    const Translator &translator() const { return m_translator; }

signals:
    void languageChanged(const QString &lang);

public slots:
    // Loads the workbook while none is loaded (again at every call until one
    // loads), then applies lang when it differs from the last one.
    void setLanguage(const QString &lang);
    // Replaces the tables with another workbook; its first language is
    // current until the next setLanguage.
    void loadLanguageFile(const QString &filePath);

private:
    LanguageManager();
    // Puts the workbook's translator and Qt's catalogue of its language
    // (anew) into the application.
    void installTranslators();
    // Qt's catalogue for the language the workbook's translator resolved;
    // none for English, for a language Qt has no catalogue of, or without a
    // workbook (the program's own texts are English then).
    void installQtCatalogue();

    QString m_language;
    bool m_workbookLoaded = false;
    Translator m_translator;
    QTranslator m_qtCatalogue;
};
