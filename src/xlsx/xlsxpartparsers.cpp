/*
 * Turns the XML of the workbook's parts into relationships, sheet entries, strings and cells. Each
 * parser enters through readRootElement, walks the children and leaves through finish. Errors
 * found on the way are raised on the XML reader, which makes the loops end by themselves, and
 * finish turns them into one text with line and column. Helpers start on an element's start tag
 * and must leave the reader on its end tag, or the loop around them would lose its place.
 */
#include "xlsxpartparsers.h"

#include <QDir>
#include <QUrl>
#include <QXmlStreamReader>

namespace Xlsx {

namespace {

// Moves to the root element; refuses document type declarations, which no
// workbook part has and which are the door to entity expansion.
bool readRootElement(QXmlStreamReader &xml, QLatin1String expected)
{
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            xml.raiseError(QStringLiteral("document type declarations are not allowed"));
            return false;
        case QXmlStreamReader::StartElement:
            // The name is compared without its prefix, so a writer may choose any prefix for the
            // namespace.
            if (xml.name() != expected) {
                xml.raiseError(QStringLiteral("expected <%1>, found <%2>")
                                   .arg(expected)
                                   .arg(xml.name().toString()));
                return false;
            }
            return true;
        default:
            break;
        }
    }
    // An error the reader found itself, such as a cut-off text, is kept because it says more.
    if (!xml.hasError())
        xml.raiseError(QStringLiteral("no root element"));
    return false;
}

// Reads past the root so that trailing garbage or a cut-off document is seen.
bool finish(QXmlStreamReader &xml, QString *error)
{
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::DTD)
            xml.raiseError(QStringLiteral("document type declarations are not allowed"));
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1 (line %2, column %3)")
                     .arg(xml.errorString())
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber());
        return false;
    }
    error->clear();
    return true;
}

// The text of a shared or inline string: plain <t>, or the <t> of each rich
// text run; phonetic runs are not part of the text.
QString readStringItem(QXmlStreamReader &xml)
{
    // Runs are joined without a separator: "Hel" and "lo" give "Hello". Escapes are decoded for
    // each <t> alone, so one split over two runs stays as written.
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("t")) {
            text += decodeEscapes(xml.readElementText());
        } else if (xml.name() == QLatin1String("r")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("t"))
                    text += decodeEscapes(xml.readElementText());
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return text;
}

// The relationship id of a <sheet>: the "id" attribute in a namespace, "r:id"
// with whatever prefix the writer chose.
QString relationshipIdAttribute(const QXmlStreamAttributes &attributes)
{
    // An attribute without a prefix has no namespace in XML, so a plain "id" does not count.
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    return QString();
}

// What the cell readers share while one worksheet is parsed. It refers to data of the caller and
// must not outlive that call.
struct CellContext
{
    const QStringList &sharedStrings;
    // The cells this sheet may still hold, not the limit of the whole workbook.
    int maxCells;
    WorksheetContent *content;
    // Starts invalid and grows with each stored cell.
    CellRange cellBox;
};

// Reads one <c> and stores it if it has a value. On entry *column is the column of the cell before
// it, 0 at the start of a row; it moves on even when the cell turns out empty, so that a following
// cell without a reference still lands in the right place.
void readCell(QXmlStreamReader &xml, CellContext &context, int row, int *column)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString ref = attributes.value(QLatin1String("r")).toString();
    int cellRow = row;
    int cellColumn = *column + 1;
    if (!ref.isEmpty()) {
        // The reference wins over the position in the file, for the row as well as the column.
        if (!parseCellReference(ref, &cellRow, &cellColumn)) {
            xml.raiseError(QStringLiteral("bad cell reference \"%1\"").arg(ref));
            return;
        }
    } else if (cellColumn > maxColumnCount || cellRow < 1) {
        xml.raiseError(QStringLiteral("a cell lies beyond the sheet"));
        return;
    }
    // A cell without a reference follows the one before it in the row.
    *column = cellColumn;
    const QString type = attributes.value(QLatin1String("t")).toString();

    QString raw;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("v")) {
            raw = xml.readElementText();
            hasValue = true;
        } else if (xml.name() == QLatin1String("is")) {
            inlineText = readStringItem(xml);
            hasInline = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    // After an error the text may be incomplete, so nothing is stored.
    if (xml.hasError())
        return;

    const QString name = columnName(cellColumn) + QString::number(cellRow);
    QVariant value;
    if (type == QLatin1String("s")) {
        if (!hasValue)
            return;
        bool ok = false;
        const int index = raw.trimmed().toInt(&ok);
        // The index counts from 0: with 3 shared strings, 2 is the last one allowed.
        if (!ok || index < 0 || index >= context.sharedStrings.size()) {
            xml.raiseError(QStringLiteral("cell %1 refers to shared string %2 of %3")
                               .arg(name, raw.trimmed())
                               .arg(context.sharedStrings.size()));
            return;
        }
        value = context.sharedStrings.at(index);
    } else if (type == QLatin1String("inlineStr")) {
        // The <is> element is preferred; a writer that put the text into <v> is still understood.
        if (hasInline)
            value = inlineText;
        else if (hasValue)
            value = decodeEscapes(raw);
        else
            return;
    } else if (type == QLatin1String("b")) {
        if (!hasValue)
            return;
        const QString flag = raw.trimmed();
        // Any other text reads as false rather than as an error.
        value = flag == QLatin1String("1") || flag == QLatin1String("true");
    } else if (type.isEmpty() || type == QLatin1String("n")) {
        const QString number = raw.trimmed();
        // A cell that carries only formatting has no number and is left out, so it neither counts
        // against the limit nor widens the box.
        if (!hasValue || number.isEmpty())
            return;
        bool ok = false;
        const double d = number.toDouble(&ok);
        if (!ok) {
            xml.raiseError(QStringLiteral("cell %1 holds the bad number \"%2\"").arg(name, number));
            return;
        }
        value = d;
    } else {
        // Formula strings ("str"), errors ("e"), ISO dates ("d") and types
        // this reader does not know: their text as written.
        if (!hasValue)
            return;
        value = type == QLatin1String("str") ? decodeEscapes(raw) : raw;
    }

    Sheet::Row &cells = context.content->rows[cellRow];
    // Only a place not yet taken counts, so a repeated cell does not use up the budget twice. With
    // 0 cells left, the first cell already fails.
    if (!cells.contains(cellColumn)) {
        if (context.content->cellCount >= context.maxCells) {
            xml.raiseError(
                QStringLiteral("the sheet holds more than %1 cells").arg(context.maxCells));
            return;
        }
        ++context.content->cellCount;
    }
    cells.insert(cellColumn, Cell(value));
    context.cellBox = context.cellBox.extendedTo(cellRow, cellColumn);
}

// Walks the rows and hands each cell to readCell. A row without a number follows the one before
// it: after row 5 comes 6, and the first is 1.
void readSheetData(QXmlStreamReader &xml, CellContext &context)
{
    int row = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("row")) {
            xml.skipCurrentElement();
            continue;
        }
        const QString r = xml.attributes().value(QLatin1String("r")).toString();
        if (r.isEmpty()) {
            ++row;
        } else {
            bool ok = false;
            row = r.toInt(&ok);
            // A text that is no number becomes 0, which the range check below refuses. That check
            // also catches counting on past the last row.
            if (!ok)
                row = 0;
        }
        if (row < 1 || row > maxRowCount) {
            xml.raiseError(QStringLiteral("bad row number \"%1\"").arg(r));
            return;
        }
        // Each row starts anew, so its first cell without a reference lands in column 1.
        int column = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("c"))
                readCell(xml, context, row, &column);
            else
                xml.skipCurrentElement();
        }
    }
}

// Gives -1 for anything but a hexadecimal digit.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString relationshipsPartName(const QString &partName)
{
    // Without a slash this is -1, which makes the folder empty and the file the whole name. An
    // empty part name thus gives "_rels/.rels", the relationships of the package itself.
    const int slash = partName.lastIndexOf(QLatin1Char('/'));
    const QString folder = partName.left(slash + 1);
    const QString file = partName.mid(slash + 1);
    return folder + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // Targets are written as URIs while parts are looked up by plain name, so "my%20sheet.xml"
    // must become "my sheet.xml".
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    // A leading slash means the root of the package; it is cut off because the entries are looked
    // up without it.
    if (decoded.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(decoded.mid(1));
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    // Relative to the folder of the source: from "xl/workbook.xml", "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml" and "../docs/a.xml" gives "docs/a.xml".
    return QDir::cleanPath(sourcePart.left(slash + 1) + decoded);
}

bool isRelationshipType(const QString &type, const QString &kind)
{
    // Only the last segment counts, because the strict and transitional forms of the format use
    // different URIs in front of it. The slash keeps a longer word with the same ending from
    // matching.
    return type.endsWith(QLatin1Char('/') + kind);
}

SheetType sheetTypeFromRelationship(const QString &type)
{
    if (isRelationshipType(type, QStringLiteral("worksheet")))
        return SheetType::Worksheet;
    if (isRelationshipType(type, QStringLiteral("chartsheet")))
        return SheetType::Chartsheet;
    if (isRelationshipType(type, QStringLiteral("dialogsheet")))
        return SheetType::Dialogsheet;
    if (isRelationshipType(type, QStringLiteral("xlMacrosheet"))
        || isRelationshipType(type, QStringLiteral("xlIntlMacrosheet")))
        return SheetType::Macrosheet;
    return SheetType::Unknown;
}

// Replaces each "_xHHHH_" by the character with that hexadecimal code, so "_x000D_" becomes a
// carriage return. An escaped underscore protects what follows: "_x005F_x000D_" gives the plain
// text "_x000D_", since the scan goes on behind the first escape and its result is not looked at
// again.
QString decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    const int length = text.size();
    int i = 0;
    while (i < length) {
        // An escape is seven characters long, so the closing underscore at i + 6 must still lie
        // within the text.
        if (i + 6 < length && text.at(i) == QLatin1Char('_') && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            ushort code = 0;
            int digits = 0;
            for (; digits < 4; ++digits) {
                const int value = hexValue(text.at(i + 2 + digits));
                if (value < 0)
                    break;
                code = ushort(code * 16 + value);
            }
            // With fewer than four digits only the underscore is copied and the search goes on at
            // the next character; in "_x_x0041_" the escape at position 2 is thus still found,
            // giving "_xA".
            if (digits == 4) {
                out.append(QChar(code));
                i += 7;
                continue;
            }
        }
        out.append(text.at(i));
        ++i;
    }
    return out;
}

// On failure the vector may hold the entries read so far, so callers must go by the return value.
bool parseRelationships(const QByteArray &bytes, QVector<Relationship> *relationships,
                        QString *error)
{
    relationships->clear();
    QXmlStreamReader xml(bytes);
    if (readRootElement(xml, QLatin1String("Relationships"))) {
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("Relationship")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                Relationship relationship;
                relationship.id = attributes.value(QLatin1String("Id")).toString();
                relationship.type = attributes.value(QLatin1String("Type")).toString();
                relationship.target = attributes.value(QLatin1String("Target")).toString();
                relationship.external
                    = attributes.value(QLatin1String("TargetMode")) == QLatin1String("External");
                relationships->append(relationship);
            }
            // Reading the attributes leaves the reader on the start tag. Without this step the
            // next call would meet the end tag and the loop would stop after one relationship.
            xml.skipCurrentElement();
        }
    }
    return finish(xml, error);
}

bool parseWorkbook(const QByteArray &bytes, QVector<SheetEntry> *sheets, QString *error)
{
    sheets->clear();
    QXmlStreamReader xml(bytes);
    if (readRootElement(xml, QLatin1String("workbook"))) {
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("sheets")) {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("sheet")) {
                    SheetEntry entry;
                    entry.name = xml.attributes().value(QLatin1String("name")).toString();
                    entry.relationshipId = relationshipIdAttribute(xml.attributes());
                    if (entry.name.isEmpty() || entry.relationshipId.isEmpty()) {
                        xml.raiseError(QStringLiteral("a sheet without a name or relationship"));
                        // The raised error ends the outer loop as well, and finish reports it.
                        break;
                    }
                    sheets->append(entry);
                }
                xml.skipCurrentElement();
            }
        }
    }
    return finish(xml, error);
}

bool parseSharedStrings(const QByteArray &bytes, QStringList *strings, QString *error)
{
    strings->clear();
    QXmlStreamReader xml(bytes);
    if (readRootElement(xml, QLatin1String("sst"))) {
        while (xml.readNextStartElement()) {
            // Cells refer to strings by position, so an empty <si> must still add its empty
            // string.
            if (xml.name() == QLatin1String("si"))
                strings->append(readStringItem(xml));
            else
                xml.skipCurrentElement();
        }
    }
    return finish(xml, error);
}

// Fills content with the cells and the range of one sheet. The caller subtracts the resulting
// cellCount from its budget before the next sheet.
bool parseWorksheet(const QByteArray &bytes, const QStringList &sharedStrings, int maxCells,
                    WorksheetContent *content, QString *error)
{
    *content = WorksheetContent();
    CellContext context {sharedStrings, maxCells, content, CellRange()};
    QString declared;
    QXmlStreamReader xml(bytes);
    if (readRootElement(xml, QLatin1String("worksheet"))) {
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("dimension")) {
                declared = xml.attributes().value(QLatin1String("ref")).toString();
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("sheetData")) {
                readSheetData(xml, context);
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    if (!finish(xml, error)) {
        *content = WorksheetContent();
        return false;
    }
    // Writers that leave the range out (or write a broken one) still have
    // their cells read: the range is then the cells' bounding box.
    const CellRange range = CellRange::fromString(declared);
    // A valid declared range is taken as it stands, even when cells lie outside it.
    content->dimension = range.isValid() ? range : context.cellBox;
    return true;
}

} // namespace Xlsx
