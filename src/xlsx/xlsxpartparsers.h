#pragma once

// Readers of the XML parts of a workbook package, free of any zip access so
// each can be fed bytes directly. Each returns false with a message (naming
// the line of the fault) for XML that is not well formed, holds a document
// type declaration, or breaks the rules of its part.

#include "xlsxcellrange.h"
#include "xlsxsheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Xlsx {

struct Relationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

struct SheetEntry
{
    QString name;
    QString relationshipId;
};

struct WorksheetContent
{
    CellRange dimension;
    Sheet::Rows rows;
    int cellCount = 0;
};

// "xl/workbook.xml" → "xl/_rels/workbook.xml.rels"; the package itself ("")
// → "_rels/.rels".
QString relationshipsPartName(const QString &partName);

// The part a relationship of sourcePart points at: relative to the source's
// folder, or from the package root when it starts with "/".
QString resolveTarget(const QString &sourcePart, const QString &target);

// Whether a relationship type names the given kind ("worksheet",
// "officeDocument", "sharedStrings", ...), in either the transitional or the
// strict namespace.
bool isRelationshipType(const QString &type, const QString &kind);

SheetType sheetTypeFromRelationship(const QString &type);

// The format writes characters XML cannot hold as "_xHHHH_"; "_x005F_"
// protects a literal underscore before such a sequence.
QString decodeEscapes(const QString &text);

bool parseRelationships(const QByteArray &xml, QVector<Relationship> *relationships,
                        QString *error);
bool parseWorkbook(const QByteArray &xml, QVector<SheetEntry> *sheets, QString *error);
bool parseSharedStrings(const QByteArray &xml, QStringList *strings, QString *error);

// Stores at most maxCells cells with a value; more is an error. Cells without
// a value (styled blanks) are not stored.
bool parseWorksheet(const QByteArray &xml, const QStringList &sharedStrings, int maxCells,
                    WorksheetContent *content, QString *error);

} // namespace Xlsx
