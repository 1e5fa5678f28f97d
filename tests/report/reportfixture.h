#pragma once
// Shared by the report tests: the application the fonts need, a small table of rows, and a way to
// read laid-out pages as text.
#include "attendance/report/reportlayout.h"
#include "attendance/report/templateformat.h"

#include <QGuiApplication>
#include <QStringList>
#include <gtest/gtest.h>

// Fonts need a GUI application; with QT_QPA_PLATFORM=offscreen it needs no display.
inline void EnsureGuiApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "report_tests";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

// Rows given as texts and numbers: a column whose header starts with "#" holds numbers.
class TTableData : public TReportData
{
public:
    TTableData(QStringList columns, std::vector<QStringList> rows) : Columns(std::move(columns)), Rows(std::move(rows)) {}
    int RowCount() const override { return int(Rows.size()); }
    int FieldIndex(const QString &name) const override
    {
        for (int i = 0; i < Columns.size(); ++i)
            if (Columns[i].mid(Columns[i].startsWith('#') ? 1 : 0).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    TReportValue Value(int row, int field) const override
    {
        const QString &v = Rows.at(size_t(row)).at(field);
        return Columns[field].startsWith('#') ? TReportValue::FromNumber(v.toDouble()) : TReportValue::FromText(v);
    }

private:
    QStringList Columns;
    std::vector<QStringList> Rows;
};

// Each page as its texts in the order they were placed, joined by "|".
inline QStringList PageTexts(const TPreparedReport &report)
{
    QStringList pages;
    for (const TPreparedPage &p : report.Pages) {
        QStringList texts;
        for (const TLayoutItem &item : p.Items)
            if (!item.Text.isEmpty())
                texts << item.Text;
        pages << texts.join('|');
    }
    return pages;
}

// Reads a template from JSON text, failing the test when it does not read.
inline std::shared_ptr<TReportTemplate> TemplateFromJson(const QByteArray &json)
{
    auto t = std::make_shared<TReportTemplate>();
    QString error;
    EXPECT_TRUE(ReadTemplate(json, *t, &error)) << error.toStdString();
    return t;
}
