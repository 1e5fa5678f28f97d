#pragma once
#include "core/db/dataset.h"

#include <QSqlDatabase>
#include <QVariantMap>

class TDM;

// A database query whose SQL the caller writes at the point of use, with named parameters (":Userid").
// open() reads the result into memory (a static snapshot: navigation, index order, filter and locate
// as every dataset); execSql() runs a statement. The snapshot is read-only: changes go to the database
// as statements.
//
// Calculated and lookup fields follow the loaded columns and are filled as the rows are read.
class TQuery : public TDataSet
{
public:
    // A view of one loaded row for calculations.
    class RowReader
    {
    public:
        RowReader(const TQuery &query, const DataRow &row) : m_query(query), m_row(row) {}
        QVariant value(const QString &field) const;

    private:
        const TQuery &m_query;
        const DataRow &m_row;
    };
    using Calculation = std::function<QVariant(const RowReader &row)>;

    explicit TQuery(TDM *module = nullptr) : m_module(module) {}

    void setModule(TDM *module) { m_module = module; }
    TDM *module() const;

    // SQL text: lines joined with line breaks.
    void clearSql();
    void addSql(const QString &line);
    void setSql(const QString &text);
    QString sql() const { return m_sql.join(QLatin1Char('\n')); }

    // A parameter by name (with or without the leading ":"). Booleans are stored as 0/1 and date-times
    // as "yyyy-MM-dd HH:mm:ss" text.
    void setParam(const QString &name, const QVariant &value);
    void clearParams() { m_params.clear(); }

    bool open();
    bool execSql();
    // Closes and opens again with the same SQL and parameters.
    bool refresh();

    int rowsAffected() const { return m_rowsAffected; }
    QString lastError() const { return m_lastError; }

    void addCalcField(const FieldDef &field, Calculation calculation);
    // A field that shows resultField of the source row whose sourceKey equals this row's keyField.
    // The source is opened when it is closed.
    void addLookupField(const FieldDef &field, const QString &keyField, TQuery *source, const QString &sourceKey,
                        const QString &resultField);
    // Runs once before the rows of an open are calculated (to read what the calculations look up);
    // each call adds one more step.
    void addBeforeCalculate(std::function<void()> prepare);

protected:
    bool canModify() const override { return false; }

private:
    struct Calculated
    {
        FieldDef field;
        Calculation calculation;
    };
    bool run(bool loadRows);

    TDM *m_module = nullptr;
    QStringList m_sql;
    QVariantMap m_params;
    std::vector<Calculated> m_calculated;
    std::function<void()> m_beforeCalculate;
    int m_rowsAffected = -1;
    QString m_lastError;
};

// An in-memory table: fields and named indexes defined by its owner, rows appended and edited there.
// open() (or createDataSet()) makes it an empty table; close() drops the rows and keeps the definitions.
class TMemTable : public TDataSet
{
public:
    // Fields written compactly: "Lsh auto; Uid f; Ucode s20; Uname w50; Times i; Checked b".
    // Types: auto, i, i16, i64, f, b, sN or wN (text of N characters), d (date-time), blob.
    void defineFields(const QString &spec);
    void defineFields(std::vector<FieldDef> fields)
    {
        close();
        clearIndexes();
        setFields(std::move(fields));
    }
    void createDataSet() { openEmpty(); }
    // Makes the table hold these rows (values in field order, each made the field's type, auto fields
    // numbered where empty) in one step, without the cursor and edit work of appending them one by one.
    // Rows that already stand in the active order are not sorted again.
    void loadRows(std::vector<DataRow> rows);
    void open()
    {
        if (!isOpen())
            openEmpty();
    }

    static std::vector<FieldDef> parseFields(const QString &spec);
};
