#pragma once
#include "attendance/tables.h"

#include <QVariant>
#include <vector>

// The named fields of a result row, for the tables that hold such rows by field name: the saved
// results in the database and the data module's in-memory tables.
template <class Row> struct TRowField
{
    const char *name;
    QString Row::*text = nullptr;
    TRowText Row::*rowText = nullptr;
    int Row::*integer = nullptr;
    double Row::*number = nullptr;
    bool Row::*flag = nullptr;
    bool saved = true; // also a column of the saved table

    QVariant Value(const Row &row) const
    {
        if (text)
            return row.*text;
        if (rowText)
            return (row.*rowText).str();
        if (integer)
            return row.*integer;
        if (number)
            return row.*number;
        return row.*flag;
    }
    // A value as read back; texts arrive as the database's text of the value.
    void Set(Row &row, const QVariant &v, const QString &asText) const
    {
        if (text)
            row.*text = asText;
        else if (rowText)
            row.*rowText = asText;
        else if (integer)
            row.*integer = v.toInt();
        else if (number)
            row.*number = v.toDouble();
        else
            row.*flag = v.toInt() != 0;
    }
};

template <class Row> TRowField<Row> Field(const char *name, QString Row::*m, bool saved = true)
{
    TRowField<Row> f{name};
    f.text = m;
    f.saved = saved;
    return f;
}
template <class Row> TRowField<Row> Field(const char *name, TRowText Row::*m, bool saved = true)
{
    TRowField<Row> f{name};
    f.rowText = m;
    f.saved = saved;
    return f;
}
template <class Row> TRowField<Row> Field(const char *name, int Row::*m, bool saved = true)
{
    TRowField<Row> f{name};
    f.integer = m;
    f.saved = saved;
    return f;
}
template <class Row> TRowField<Row> Field(const char *name, double Row::*m, bool saved = true)
{
    TRowField<Row> f{name};
    f.number = m;
    f.saved = saved;
    return f;
}
template <class Row> TRowField<Row> Field(const char *name, bool Row::*m, bool saved = true)
{
    TRowField<Row> f{name};
    f.flag = m;
    f.saved = saved;
    return f;
}

// The fields of MemRecord2, MemUClass, MemAbnor and MemRec2 in their tables' order; the fields that a
// save keeps are marked saved.
const std::vector<TRowField<TRecordRow>> &RecordFields();
const std::vector<TRowField<TUClassRow>> &UClassFields();
const std::vector<TRowField<TAbnorRow>> &AbnorFields();
const std::vector<TRowField<TDayRecordRow>> &DayRecordFields();
const std::vector<TRowField<TDayListRow>> &DayListFields(); // without the numbered slot and check fields
