#pragma once
#include "core/db/dataset.h"

#include <QSqlDatabase>
#include <QVariantMap>
#include <memory>

class QSqlQuery;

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

    // The data module whose connection the query runs on; a query without one reports "no database
    // connection".
    explicit TQuery(TDM *module);
    ~TQuery() override;

    TDM *module() const;
    // A query made before its module (a test fixture's member) is given it here, before it is opened.
    void setModule(TDM *module);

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
    // Closes and opens again with the same SQL and parameters (on demand when it was opened so).
    bool refresh();
    void close() override;

    // Opens the result for reading on demand: the first `rows` rows are read now, fetchMore reads on (as a
    // grid scrolls down). The result is read on a connection of the query's own, so that statements run
    // meanwhile never cut it short: on PostgreSQL from a cursor that the server fills a page at a time, on
    // SQLite from the stepping statement. Until the last row is read or the query closes, that connection
    // holds its snapshot of the data. Navigation, filter and locate work on the rows read so far; an active
    // index sorts only those, so a result read on demand takes its order from the SQL.
    bool openOnDemand(int rows);
    bool canFetchMore() const { return m_cursor != nullptr; }
    // Reads up to `rows` further rows; returns how many it read.
    int fetchMore(int rows);
    // Rows read from the database since the last open.
    qint64 rowsRead() const { return m_rowsRead; }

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
    struct Cursor;
    bool run(bool loadRows);
    bool execute(QSqlQuery &q);
    // The result's fields and its first `limit` rows (all when negative) become the content.
    bool loadResult(QSqlQuery &q, int limit, bool *atEnd);
    void defineResultFields(const QSqlQuery &q);
    // Appends up to `limit` rows of q (all when negative) with their calculated fields; sets *atEnd when
    // the result has no more rows.
    int readRows(QSqlQuery &q, int limit, bool *atEnd);
    void releaseCursor();
    bool openReader(TDM *dm);
    bool startReading(TDM *dm);
    void closeReader();
    bool declareServerCursor(const QSqlDatabase &db);
    bool fetchFromServer(QSqlQuery &q, int rows);

    TDM *m_module = nullptr;
    std::unique_ptr<Cursor> m_cursor;
    QString m_readerName;    // the connection results read on demand use, kept from one open to the next
    quint64 m_readerFor = 0; // the module's connection it was opened for (TDM::connectionSerial)
    int m_onDemandRows = 0;  // the first rows of the last open on demand; 0 after a whole open
    qint64 m_rowsRead = 0;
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
    // The same for `count` rows that fill(index, row) writes in place: row holds a null value for each
    // field, in the table's own row memory, so that a large table is loaded without a copy per row.
    void loadRows(size_t count, const std::function<void(size_t index, DataRow &row)> &fill);
    // Shows rows that another part of the program keeps, without copying them: they must stay in place
    // until the table is emptied, loaded or shown other rows (an edit copies them in first).
    void showRows(std::unique_ptr<TRowSource> source) { TDataSet::showRows(std::move(source)); }
    void open()
    {
        if (!isOpen())
            openEmpty();
    }

    static std::vector<FieldDef> parseFields(const QString &spec);
};
