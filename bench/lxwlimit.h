#pragma once
// The limit of the benchmarks that write workbooks: the workbook written straight through
// libxlsxwriter, set up as WorkbookWriter sets it up (constant memory, one sheet, the built-in text
// format for text cells, the date format of the exports).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <xlsxwriter.h>

struct LxwLimit
{
    LxwLimit(const QString &path, const char *sheetName) : name(QFile::encodeName(path))
    {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        workbook = workbook_new_opt(name.constData(), &options);
        sheet = workbook_add_worksheet(workbook, sheetName);
        text = workbook_add_format(workbook);
        format_set_num_format_index(text, 49);
        stamp = workbook_add_format(workbook);
        format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
    }
    bool Close() { return workbook_close(workbook) == LXW_NO_ERROR; }

    QByteArray name; // libxlsxwriter keeps the pointer until it closes
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *text = nullptr, *stamp = nullptr;
};
