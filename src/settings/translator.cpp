/*
 * Reads a language workbook into one table per language and looks up source texts in the table of
 * the current language, leaving the rest to QTranslator. In each worksheet the first row of the
 * used range gives the columns their roles, and the rows below pair a source text with its
 * translations. All sheets feed the same tables, so a later entry replaces an earlier one for the
 * same language and source text. Language names pass through an alias map, filled from the headers
 * and the "Localization" row, before they select a table.
 */
#include "translator.h"

#include "xlsxdocument.h"

#include <QMap>

namespace {

enum class ColumnRole { Ignored, Source, Language };

// "hide" counts anywhere in the header, so "German (hide)" is ignored, while "Remark" and "source"
// must be the whole text. The ignored forms are tested first and win over the other roles.
ColumnRole classifyHeader(const QString &header)
{
    if (header.isEmpty() || header.compare(QLatin1String("Remark"), Qt::CaseInsensitive) == 0
        || header.contains(QLatin1String("hide"), Qt::CaseInsensitive))
        return ColumnRole::Ignored;
    if (header.compare(QLatin1String("source"), Qt::CaseInsensitive) == 0)
        return ColumnRole::Source;
    return ColumnRole::Language;
}

QString cellText(const Xlsx::Sheet &sheet, int row, int column)
{
    const Xlsx::Cell *cell = sheet.cellAt(row, column);
    return cell ? cell->value().toString() : QString();
}

} // namespace

Translator::Translator(QObject *parent)
    : QTranslator(parent)
{
}

bool Translator::loadWorkbook(QIODevice *device)
{
    // Everything is cleared before reading, so a load that fails leaves no languages and no
    // current language rather than the old tables.
    m_translations.clear();
    m_aliases.clear();
    m_languages.clear();
    m_currentLanguage.clear();

    const Xlsx::Document document(device);
    const QStringList sheetNames = document.sheetNames();
    for (const QString &sheetName : sheetNames) {
        const Xlsx::Sheet *sheet = document.sheet(sheetName);
        if (!sheet || sheet->type() != Xlsx::SheetType::Worksheet)
            continue;
        const Xlsx::CellRange range = sheet->dimension();
        if (!range.isValid())
            continue;

        // Only stored cells are visited: a missing header cell is an empty
        // header and a row without cells has no source text, so the result
        // equals a walk over the whole range, which a sheet may declare as
        // vast as the format allows.
        const int headerRow = range.firstRow();
        // 0 means that no source column was found. If several headers say "source", the last one
        // visited counts.
        int sourceColumn = 0;
        QMap<int, QString> languageColumns;
        const QList<int> headerColumns = sheet->columnNumbers(headerRow);
        for (int column : headerColumns) {
            if (column < range.firstColumn() || column > range.lastColumn())
                continue;
            const QString header = cellText(*sheet, headerRow, column).trimmed();
            switch (classifyHeader(header)) {
            case ColumnRole::Ignored:
                break;
            case ColumnRole::Source:
                sourceColumn = column;
                break;
            case ColumnRole::Language:
                // The same language may head a column in several sheets but is listed once.
                if (!m_languages.contains(header))
                    m_languages.append(header);
                m_aliases.insert(header, header);
                // The lower-case entry lets resolveLanguage() find "German" from "GERMAN".
                m_aliases.insert(header.toLower(), header);
                languageColumns.insert(column, header);
                break;
            }
        }
        // Such a sheet adds no texts, but the languages its headers named stay listed.
        if (sourceColumn == 0 || languageColumns.isEmpty())
            continue;

        const QList<int> rows = sheet->rowNumbers();
        for (int row : rows) {
            if (row <= headerRow || row > range.lastRow())
                continue;
            // Not trimmed, unlike the headers: the text is the lookup key and must equal the
            // string in the program, spaces included.
            const QString source = cellText(*sheet, row, sourceColumn);
            if (source.isEmpty())
                continue;
            const bool localization
                = source.compare(QLatin1String("Localization"), Qt::CaseInsensitive) == 0;
            for (auto it = languageColumns.cbegin(); it != languageColumns.cend(); ++it) {
                const QString text = cellText(*sheet, row, it.key());
                if (text.isEmpty())
                    continue;
                // The cells of this row are further names for their column's language: "Deutsch"
                // under the header "German" makes both "Deutsch" and "deutsch" stand for "German".
                // The row is also stored as an ordinary translation.
                if (localization) {
                    m_aliases.insert(text, it.value());
                    m_aliases.insert(text.toLower(), it.value());
                }
                // The table of a language is created with its first text, so a column without
                // texts has a name but no table.
                m_translations[it.value()].insert(source, text);
            }
        }
    }

    // The first language found is current until setLanguage() picks another.
    if (!m_languages.isEmpty())
        m_currentLanguage = m_languages.first();
    return !sheetNames.isEmpty() && !m_languages.isEmpty();
}

QString Translator::resolveLanguage(const QString &name) const
{
    const QString t = name.trimmed();
    // Tried from exact to loose: a table name, an alias as written, then the alias in lower case.
    // The last step returns an empty string when nothing matches.
    if (m_translations.contains(t))
        return t;
    const QString alias = m_aliases.value(t);
    if (!alias.isEmpty())
        return alias;
    return m_aliases.value(t.toLower());
}

void Translator::setLanguage(const QString &name)
{
    const QString language = resolveLanguage(name);
    if (!language.isEmpty())
        m_currentLanguage = language;
}

QString Translator::translate(const char *context, const char *sourceText,
                              const char *disambiguation, int n) const
{
    if (!sourceText)
        return QTranslator::translate(context, sourceText, disambiguation, n);
    const QString key = QString::fromUtf8(sourceText);
    // constFind() adds no table for an unknown language and avoids copying one at each lookup. A
    // missing table and an empty text both fall through to the base class.
    const auto table = m_translations.constFind(m_currentLanguage);
    if (table != m_translations.constEnd()) {
        const QString text = table->value(key);
        if (!text.isEmpty())
            return text;
    }
    return QTranslator::translate(context, sourceText, disambiguation, n);
}
