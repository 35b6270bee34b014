/*
 * Loads a workbook by following its relationships: the package names the workbook part, the
 * workbook lists its sheets by relationship id, and the ids lead to the sheet parts. Package
 * delivers the bytes of each part and the part parsers turn them into data. The first failure ends
 * the load with a text in m_error, and the constructor then drops the sheets read so far.
 */
#include "xlsxdocument.h"

#include "xlsxpackage.h"
#include "xlsxpartparsers.h"

#include <QDebug>
#include <QFileDevice>

namespace Xlsx {

namespace {

// The result points into the given vector and is good only while that vector lives unchanged.
// External targets are passed over because they lie outside the package.
const Relationship *findRelationship(const QVector<Relationship> &relationships,
                                     const QString &kind)
{
    for (const Relationship &relationship : relationships) {
        if (!relationship.external && isRelationshipType(relationship.type, kind))
            return &relationship;
    }
    return nullptr;
}

// External relationships are found too; load() turns them down itself.
const Relationship *findRelationshipById(const QVector<Relationship> &relationships,
                                         const QString &id)
{
    for (const Relationship &relationship : relationships) {
        if (relationship.id == id)
            return &relationship;
    }
    return nullptr;
}

} // namespace

Document::Document(QIODevice *device)
{
    m_loaded = load(device);
    if (!m_loaded) {
        // load() appends sheets as it goes, so a failure in the third sheet would otherwise leave
        // two behind.
        m_sheets.clear();
        const auto *file = qobject_cast<const QFileDevice *>(device);
        if (file && !file->fileName().isEmpty())
            m_error = file->fileName() + QStringLiteral(": ") + m_error;
        qWarning().noquote() << "Cannot read workbook:" << m_error;
    }
}

QStringList Document::sheetNames() const
{
    QStringList names;
    names.reserve(m_sheets.size());
    for (const Sheet &sheet : m_sheets)
        names.append(sheet.name());
    return names;
}

// The name must match exactly, including letter case. The pointer leads into m_sheets and must not
// outlive the document.
const Sheet *Document::sheet(const QString &name) const
{
    for (const Sheet &sheet : m_sheets) {
        if (sheet.name() == name)
            return &sheet;
    }
    return nullptr;
}

bool Document::load(QIODevice *device)
{
    Package package;
    if (!package.open(device)) {
        m_error = package.errorString();
        return false;
    }

    auto readXmlPart = [&](const QString &name, QByteArray *bytes) {
        if (package.readPart(name, bytes))
            return true;
        m_error = package.errorString();
        return false;
    };
    auto parseFailed = [&](const QString &part, const QString &message) {
        m_error = QStringLiteral("%1: %2").arg(part, message);
        return false;
    };

    // Both are reused for each part; bytes holds one part at a time, so it must be parsed before
    // the next is read.
    QByteArray bytes;
    QString error;

    // The package's own relationships name the workbook part; writers that
    // leave them out use the usual name.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const QString packageRels = relationshipsPartName(QString());
    if (package.hasPart(packageRels)) {
        QVector<Relationship> relationships;
        if (!readXmlPart(packageRels, &bytes))
            return false;
        if (!parseRelationships(bytes, &relationships, &error))
            return parseFailed(packageRels, error);
        if (const Relationship *office
            = findRelationship(relationships, QStringLiteral("officeDocument")))
            workbookPart = resolveTarget(QString(), office->target);
    }

    QVector<SheetEntry> entries;
    if (!readXmlPart(workbookPart, &bytes))
        return false;
    if (!parseWorkbook(bytes, &entries, &error))
        return parseFailed(workbookPart, error);

    // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels". Unlike the package's
    // relationships it is required, since no sheet could be located without it.
    const QString workbookRels = relationshipsPartName(workbookPart);
    QVector<Relationship> relationships;
    if (!readXmlPart(workbookRels, &bytes))
        return false;
    if (!parseRelationships(bytes, &relationships, &error))
        return parseFailed(workbookRels, error);

    // Must be filled before the sheets are read, because their cells refer to it by index. A
    // workbook without this part is accepted as long as no cell needs a shared string.
    QStringList sharedStrings;
    if (const Relationship *strings
        = findRelationship(relationships, QStringLiteral("sharedStrings"))) {
        const QString part = resolveTarget(workbookPart, strings->target);
        if (!readXmlPart(part, &bytes))
            return false;
        if (!parseSharedStrings(bytes, &sharedStrings, &error))
            return parseFailed(part, error);
    }

    // One budget shared by all worksheets: after a first sheet with 1500000 cells, 500000 are left
    // for the rest.
    int cellsLeft = maxCells;
    for (const SheetEntry &entry : qAsConst(entries)) {
        const Relationship *relationship
            = findRelationshipById(relationships, entry.relationshipId);
        if (!relationship || relationship->external) {
            m_error = QStringLiteral("the sheet \"%1\" has no part").arg(entry.name);
            return false;
        }
        const SheetType type = sheetTypeFromRelationship(relationship->type);
        if (type != SheetType::Worksheet) {
            // Other kinds of sheet keep their place in the order with name and type, but their
            // part is not read.
            m_sheets.append(Sheet(entry.name, type));
            continue;
        }
        const QString part = resolveTarget(workbookPart, relationship->target);
        WorksheetContent content;
        if (!readXmlPart(part, &bytes))
            return false;
        if (!parseWorksheet(bytes, sharedStrings, cellsLeft, &content, &error))
            return parseFailed(part, error);
        cellsLeft -= content.cellCount;
        m_sheets.append(Sheet(entry.name, type, content.dimension, content.rows));
    }
    return true;
}

} // namespace Xlsx
