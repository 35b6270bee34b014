#pragma once

// A workbook read whole from a device: its sheets in workbook order with the
// cells of every worksheet. A file that cannot be read (not a zip, parts
// missing or damaged, budgets exceeded) gives an empty document and one
// warning, never a partial one.

#include "xlsxsheet.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Xlsx {

class Document
{
public:
    // All worksheets of a workbook together hold at most this many cells.
    static constexpr int maxCells = 2000000;

    // Reads the workbook on an open device; the device stays open.
    explicit Document(QIODevice *device);

    bool isLoaded() const { return m_loaded; }
    QString errorString() const { return m_error; }

    // Every sheet's name, worksheets and others, in workbook order.
    QStringList sheetNames() const;
    // The first sheet of that name, or null.
    const Sheet *sheet(const QString &name) const;

private:
    bool load(QIODevice *device);

    QVector<Sheet> m_sheets;
    bool m_loaded = false;
    QString m_error;
};

} // namespace Xlsx
