/*
 * Loads the translation workbook, selects a language in it and keeps two translators installed in
 * the application: the workbook's and Qt's own catalogue. The language must be selected before the
 * translators are installed, because the Qt catalogue is chosen by the name the workbook's
 * translator resolved. Listeners hear of a new language only after both are in place.
 */
#include "languagemanager.h"

#include "configdir.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>

namespace {

bool startupVerbose()
{
    // Read once per process, so later changes of the variable have no effect; unset or not a
    // number counts as 0.
    static const bool verbose = qEnvironmentVariableIntValue("CVL_STARTUP_VERBOSE_LOG") != 0;
    return verbose;
}

} // namespace

LanguageManager *LanguageManager::instance()
{
    static LanguageManager *manager = nullptr;
    if (!manager)
        manager = new LanguageManager;
    return manager;
}

LanguageManager::LanguageManager() = default;

void LanguageManager::setLanguage(const QString &lang)
{
    bool reloaded = false;
    if (!m_workbookLoaded) {
        const QString path = resolveConfigFile(QStringLiteral("Language.xlsx"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QCoreApplication::removeTranslator(&m_translator);
            m_workbookLoaded = m_translator.loadWorkbook(&file);
            // Set even when the load fails, since the translator has already been taken out.
            reloaded = true;
        } else {
            qWarning() << "Language workbook not found:" << path;
        }
    }

    // A fresh load took the translator out of the application, so it goes
    // back in even when the name is the one applied before.
    if (lang != m_language || !m_workbookLoaded || reloaded) {
        m_translator.setLanguage(lang);
        installTranslators();
        // Stored before the signal, so a slot that calls language() gets the new name.
        m_language = lang;
        if (startupVerbose())
            qDebug() << "Applied language:" << lang
                     << "resolved as:" << m_translator.currentLanguage();
        emit languageChanged(lang);
    }
}

void LanguageManager::installTranslators()
{
    QCoreApplication::removeTranslator(&m_translator);
    installQtCatalogue();
    // Installed last, so asked first.
    QCoreApplication::installTranslator(&m_translator);
}

void LanguageManager::installQtCatalogue()
{
    // Taken out before the early return below, so a switch from Russian to English leaves no
    // Russian catalogue behind.
    QCoreApplication::removeTranslator(&m_qtCatalogue);
    const QString language = m_workbookLoaded ? m_translator.currentLanguage() : QString();
    // The workbook's language columns are named by locale ("zh_CN", "ru");
    // English, or any other name, reads as Qt's "C" locale.
    const QLocale locale(language);
    if (language.isEmpty() || locale.language() == QLocale::C
        || locale.language() == QLocale::English)
        return;
    // QTranslator builds the file name from prefix and locale, such as qtbase_ru.qm for "ru", and
    // tries less specific names when that is missing.
    if (m_qtCatalogue.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtCatalogue);
    else if (startupVerbose())
        qDebug() << "No Qt catalogue for language:" << language;
}

void LanguageManager::loadLanguageFile(const QString &filePath)
{
    QFile file(filePath);
    // Returning before the translator is touched keeps the tables loaded earlier in use.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Language workbook not found:" << filePath;
        return;
    }
    QCoreApplication::removeTranslator(&m_translator);
    m_workbookLoaded = m_translator.loadWorkbook(&file);
    installTranslators();
}
