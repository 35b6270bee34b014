#pragma once

// Writes small language workbooks with libxlsxwriter, an independent writer,
// for the translator and language manager tests.

#include <QList>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

struct WorkbookSheet
{
    QString name;
    // Rows from the first; an empty text leaves its cell out.
    QList<QStringList> rows;
    // A chart sheet instead of a worksheet.
    bool chart = false;
};

// True when the workbook was written whole.
inline bool writeLanguageWorkbook(const QString &path, const QList<WorkbookSheet> &sheets)
{
    lxw_workbook *workbook = workbook_new(path.toLocal8Bit().constData());
    if (!workbook)
        return false;
    QString dataSheet;
    for (const WorkbookSheet &sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        if (sheet.chart) {
            lxw_chartsheet *chartSheet = workbook_add_chartsheet(workbook, name.constData());
            lxw_chart *chart = workbook_add_chart(workbook, LXW_CHART_LINE);
            const QByteArray values = QStringLiteral("='%1'!$A$1:$A$2").arg(dataSheet).toUtf8();
            chart_add_series(chart, nullptr, values.constData());
            chartsheet_set_chart(chartSheet, chart);
            continue;
        }
        dataSheet = sheet.name;
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, name.constData());
        for (int r = 0; r < sheet.rows.size(); ++r) {
            for (int c = 0; c < sheet.rows.at(r).size(); ++c) {
                const QString &text = sheet.rows.at(r).at(c);
                if (!text.isEmpty())
                    worksheet_write_string(worksheet, lxw_row_t(r), lxw_col_t(c),
                                           text.toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}
