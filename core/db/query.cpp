/*
 * Runs SQL and keeps the rows in memory as a dataset; TMemTable fills the same kind of dataset
 * without a database. open() and execSql() go through run() on the module's connection, while
 * openOnDemand() goes through startReading() on a reader connection that the query keeps between
 * opens. Both ways of reading meet in loadResult(), which defines the fields and then reads rows
 * with their calculated values; fetchMore() later appends pages through the same readRows(). A
 * failed open or statement returns false and leaves its reason in m_lastError.
 */
#include "core/db/query.h"

#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"
#include "core/db/fieldtext.h"
#include "core/db/pgcursor.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <optional>

namespace {

// A type not listed is taken as text, so a column of an unfamiliar type still gets a field.
FieldType FieldTypeOf(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar: return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return FieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::String;
    }
}

// Calls found(position, length) for each placeholder of a statement as written (":Userid"), outside
// quoted text.
template <typename Found> void ScanPlaceholders(const QString &sql, Found found)
{
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A doubled quote needs no case of its own: in 'it''s :x' the second quote ends the quoted
        // state and the third starts it again, so :x stays quoted.
        if (c == '\'' || c == '"') {
            // The tests on both sides of the colon pass over a cast such as "::text", a time such
            // as "12:30" and a colon directly after a letter or digit.
            quote = c;
        } else if (c == ':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == '_')
                   && (i == 0 || (sql[i - 1] != ':' && !sql[i - 1].isLetterOrNumber()))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            found(i, j - i);
            // The loop's own ++i then lands on the first character after the name.
            i = j - 1;
        }
    }
}

// The placeholders of a statement, each once, in the order they first appear.
QStringList Placeholders(const QString &sql)
{
    QStringList names;
    ScanPlaceholders(sql, [&](qsizetype at, qsizetype length) {
        const QString name = sql.mid(at, length);
        // The comparison is case-sensitive: ":Id" and ":id" are two entries, yet both read the
        // same parameter, because values are looked up by the lower-cased name.
        if (!names.contains(name))
            names << name;
    });
    return names;
}

// The statement with each placeholder written as "$n", n its place among names (from 1).
QString NumberedPlaceholders(const QString &sql, const QStringList &names)
{
    QString out;
    qsizetype copied = 0;
    ScanPlaceholders(sql, [&](qsizetype at, qsizetype length) {
        out += QStringView(sql).mid(copied, at - copied);
        // "a=:x and b=:y and c=:x" becomes "a=$1 and b=$2 and c=$1": a repeated name keeps its
        // first number, so one value serves both places.
        out += QLatin1Char('$') + QString::number(names.indexOf(sql.mid(at, length)) + 1);
        copied = at + length;
    });
    out += QStringView(sql).mid(copied);
    return out;
}

// Converting when the parameter is set gives execute() and declareServerCursor() the same form to
// bind, however the query is opened.
QVariant ParamValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::QDateTime: return DbDateTimeParam(value.toDateTime());
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: return value;
    }
}

} // namespace

// A field name the query lacks gives an invalid value instead of an error.
QVariant TQuery::RowReader::value(const QString &field) const
{
    const int i = m_query.fieldIndex(field);
    return i >= 0 && i < static_cast<int>(m_row.size()) ? m_row[i] : QVariant();
}

// The result of an open on demand, on the query's reader connection. On PostgreSQL the rows come from a
// cursor declared in a transaction of that connection, fetched a page at a time; on SQLite the statement
// itself steps on as rows are read.
struct TQuery::Cursor
{
    QString connection;
    bool serverCursor = false;
    std::optional<QSqlQuery> query;

    ~Cursor()
    {
        // The statement goes before the rollback, so that no result is still open on the
        // connection when its transaction ends.
        query.reset();
        // The transaction's end closes the cursor; the connection stays for the next open.
        if (serverCursor)
            QSqlDatabase::database(connection, false).rollback();
    }
};

// One name serves all queries: a PostgreSQL cursor belongs to its session, and each query reads on
// a connection of its own.
const QString ServerCursorName = QStringLiteral("stlx_rows");

TQuery::TQuery(TDM *module) : m_module(module)
{
}

void TQuery::setModule(TDM *module)
{
    // The reader belongs to the old module's database, so it goes before the module changes. Rows
    // already loaded stay.
    closeReader();
    m_module = module;
}

TQuery::~TQuery()
{
    // Qt holds named connections in a global list, so the reader would outlive the query if it
    // were not removed here.
    closeReader();
}

TDM *TQuery::module() const
{
    return m_module;
}

void TQuery::clearSql()
{
    m_sql.clear();
    m_params.clear();
}

void TQuery::addSql(const QString &line)
{
    m_sql << line;
}

// Set the text first and the parameters after it: clearSql() also drops the parameters set so far.
void TQuery::setSql(const QString &text)
{
    clearSql();
    m_sql << text;
}

void TQuery::setParam(const QString &name, const QVariant &value)
{
    // ":UserId", "UserId" and "userid" all end up under the key "userid", the form in which the
    // binding code looks them up.
    m_params.insert((name.startsWith(':') ? name.mid(1) : name).toLower(), ParamValue(value));
}

bool TQuery::open()
{
    return run(true);
}

bool TQuery::execSql()
{
    return run(false);
}

bool TQuery::refresh()
{
    // close() leaves m_onDemandRows as it is, so a closed query still reopens the way it was last
    // opened. An on-demand refresh reads the first page again, even if fetchMore() had gone
    // further.
    return m_onDemandRows > 0 ? openOnDemand(m_onDemandRows) : open();
}

void TQuery::close()
{
    // Ends the reading but keeps the reader connection for the next open on demand.
    releaseCursor();
    TDataSet::close();
}

void TQuery::releaseCursor()
{
    m_cursor.reset();
}

bool TQuery::openReader(TDM *dm)
{
    if (!m_readerName.isEmpty()) {
        // A reader is reused while the module is still on the connection it was opened for.
        // Passing false keeps Qt from reopening a closed connection here, so isOpen() reports its
        // actual state.
        if (m_readerFor == dm->connectionSerial() && QSqlDatabase::database(m_readerName, false).isOpen())
            return true;
        closeReader();
    }
    // Connection names are global in Qt, so the counter is shared by all queries; a repeated name
    // would mean another query's connection.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("stlx_reader_%1").arg(++counter);
    if (!dm->openReaderConnection(name, &m_lastError))
        return false;
    m_readerName = name;
    m_readerFor = dm->connectionSerial();
    return true;
}

void TQuery::closeReader()
{
    // The cursor's statement uses the connection, so it must be gone before removeDatabase().
    releaseCursor();
    if (m_readerName.isEmpty())
        return;
    QSqlDatabase::removeDatabase(m_readerName);
    m_readerName.clear();
    m_readerFor = 0;
}

bool TQuery::openOnDemand(int rows)
{
    close();
    m_lastError.clear();
    m_rowsAffected = -1;
    m_rowsRead = 0;
    // At least 1, because 0 marks a whole open and would send refresh() down the other path.
    m_onDemandRows = qMax(rows, 1);
    TDM *dm = module();
    if (!dm || !dm->restoreConnection()) {
        m_lastError = QStringLiteral("no database connection");
        return false;
    }
    // This runs once per open, so pages that fetchMore() reads later still show looked-up values
    // from the time of the open.
    if (m_beforeCalculate && !m_calculated.empty())
        m_beforeCalculate();
    // A kept reader may have been cut off meanwhile (the server ended its session): a failure on it is
    // tried once more on a new connection.
    const bool kept = !m_readerName.isEmpty();
    if (startReading(dm))
        return true;
    // Dropping the reader makes the second try connect anew. A reader first made in this call gets
    // no second try, since its failure cannot come from an old session.
    closeReader();
    return kept && startReading(dm);
}

bool TQuery::startReading(TDM *dm)
{
    m_lastError.clear();
    if (!openReader(dm))
        return false;
    auto cursor = std::make_unique<Cursor>();
    cursor->connection = m_readerName;
    bool ok, atEnd = false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_readerName, false);
        QSqlQuery &q = cursor->query.emplace(db);
        q.setForwardOnly(true);
        if (dm->kind() == DbKind::PostgreSQL) {
            // A cursor declared without "with hold" lives inside a transaction. The flag also
            // tells the destructor whether there is one to roll back.
            cursor->serverCursor = db.transaction();
            if (!cursor->serverCursor)
                m_lastError = db.lastError().text();
            ok = cursor->serverCursor && declareServerCursor(db) && fetchFromServer(q, m_onDemandRows);
        } else {
            ok = execute(q);
        }
        ok = ok && loadResult(q, m_onDemandRows, &atEnd);
    }
    // A result read to its end leaves the cursor in the local pointer, whose destruction on return
    // ends the transaction; canFetchMore() is then false.
    if (ok && !atEnd)
        m_cursor = std::move(cursor);
    return ok;
}

bool TQuery::declareServerCursor(const QSqlDatabase &db)
{
    const QString text = sql();
    // Without parameters the text runs as written, as with open().
    const QStringList names = m_params.isEmpty() ? QStringList() : Placeholders(text);
    QVariantList values;
    // The first value belongs to "$1", the second to "$2". A name that was not set gives an
    // invalid value, which is sent as null.
    for (const QString &name : names)
        values << m_params.value(name.mid(1).toLower());
    return DeclarePgCursor(db, ServerCursorName, names.isEmpty() ? text : NumberedPlaceholders(text, names), values,
                           &m_lastError);
}

bool TQuery::fetchFromServer(QSqlQuery &q, int rows)
{
    // The server keeps the cursor's place, so with pages of 100 the third fetch brings rows 201 to
    // 300.
    if (q.exec(QStringLiteral("fetch forward %1 from ").arg(rows) + ServerCursorName))
        return true;
    m_lastError = q.lastError().text();
    return false;
}

int TQuery::fetchMore(int rows)
{
    if (!m_cursor || rows <= 0)
        return 0;
    QSqlQuery &q = *m_cursor->query;
    // Starts as true so that a failed fetch, which skips readRows(), also releases the cursor and
    // ends the reading.
    bool atEnd = true;
    // Without a server cursor no fetch is needed: the statement steps on from where the last page
    // stopped.
    const int read = !m_cursor->serverCursor || fetchFromServer(q, rows) ? readRows(q, rows, &atEnd) : 0;
    finishAppending(read);
    if (atEnd)
        releaseCursor();
    return read;
}

void TQuery::addCalcField(const FieldDef &field, Calculation calculation)
{
    // Add fields before opening: readRows() subtracts the number of calculations from the field
    // count fixed at the open, so one added between pages would shift the columns.
    m_calculated.push_back({field, std::move(calculation)});
}

void TQuery::addLookupField(const FieldDef &field, const QString &keyField, TQuery *source, const QString &sourceKey,
                            const QString &resultField)
{
    // The source's rows are read into a map once per open of this query.
    auto map = std::make_shared<QHash<QString, QVariant>>();
    // This step fills the map and the calculation below reads it, so they share ownership. The
    // source is held as a plain pointer and must outlive the opens of this query.
    addBeforeCalculate([map, source, sourceKey, resultField] {
        map->clear();
        // A source that is already open is used with the rows it holds, not read again.
        if (!source->isOpen())
            source->open();
        const int key = source->fieldIndex(sourceKey), result = source->fieldIndex(resultField);
        // With either field missing the map stays empty, and the lookup gives invalid values.
        if (key < 0 || result < 0)
            return;
        const int at = source->recNo();
        for (source->first(); !source->eof(); source->next()) {
            const QString k = DbText(source->value(key));
            // When a key occurs twice in the source, the first row wins.
            if (!map->contains(k))
                map->insert(k, source->value(result));
        }
        // The walk moved the source's current row; this puts it back for whoever else is using the
        // source.
        source->moveTo(at);
    });
    addCalcField(field, [map, keyField](const RowReader &row) { return map->value(DbText(row.value(keyField))); });
}

void TQuery::addBeforeCalculate(std::function<void()> prepare)
{
    auto previous = std::move(m_beforeCalculate);
    // Each new step wraps the earlier ones, so they run in the order they were added.
    m_beforeCalculate = [previous, prepare] {
        if (previous)
            previous();
        prepare();
    };
}

bool TQuery::run(bool loadRows)
{
    m_lastError.clear();
    m_rowsAffected = -1;
    // execSql() skips this, so the rows and cursor of an earlier open survive a statement run on
    // the same query.
    if (loadRows) {
        close();
        m_onDemandRows = 0;
        m_rowsRead = 0;
    }
    TDM *dm = module();
    if (!dm || !dm->restoreConnection()) {
        m_lastError = QStringLiteral("no database connection");
        return false;
    }
    // What the calculations look up is read first: PostgreSQL delivers a forward-only result row by row,
    // and another statement on the connection meanwhile would discard the rest of it.
    if (loadRows && m_beforeCalculate && !m_calculated.empty())
        m_beforeCalculate();
    QSqlQuery q(dm->database());
    q.setForwardOnly(true);
    if (!execute(q)) {
        // A read that met a lost server session runs once more on the new one; a change is not
        // repeated by itself (the operator sees it fail and does it again).
        if (!dm->reconnectedAfterFailure() || !loadRows)
            return false;
        m_lastError.clear();
        // The first query object was made on the lost connection, so the retry takes a new one
        // from the module's current database.
        q = QSqlQuery(dm->database());
        q.setForwardOnly(true);
        if (!execute(q))
            return false;
    }
    m_rowsAffected = q.numRowsAffected();
    if (!loadRows)
        return true;
    bool atEnd = false;
    return loadResult(q, -1, &atEnd);
}

bool TQuery::execute(QSqlQuery &q)
{
    const QString text = sql();
    // Without parameters the text runs as written (upgrade scripts may hold colons of their own).
    const QStringList placeholders = m_params.isEmpty() ? QStringList() : Placeholders(text);
    bool ok;
    if (placeholders.isEmpty()) {
        ok = q.exec(text);
    } else {
        ok = q.prepare(text);
        if (ok) {
            // Names are bound as spelled in the text, which is how Qt matches them. A parameter
            // that the text does not mention is left out.
            for (const QString &name : placeholders)
                q.bindValue(name, m_params.value(name.mid(1).toLower()));
            ok = q.exec();
        }
    }
    if (!ok)
        m_lastError = q.lastError().text();
    return ok;
}

bool TQuery::loadResult(QSqlQuery &q, int limit, bool *atEnd)
{
    if (!q.isSelect()) {
        m_lastError = QStringLiteral("the statement returns no rows");
        return false;
    }
    // The order matters: rows are built to fit the defined fields, and finishLoading() comes once
    // the rows are in.
    defineResultFields(q);
    openEmpty();
    readRows(q, limit, atEnd);
    finishLoading();
    return true;
}

void TQuery::defineResultFields(const QSqlQuery &q)
{
    const QSqlRecord record = q.record();
    const int columns = record.count();
    std::vector<FieldDef> fields;
    fields.reserve(static_cast<size_t>(columns) + m_calculated.size());
    for (int i = 0; i < columns; ++i)
        fields.push_back({record.fieldName(i), FieldTypeOf(record.field(i).metaType()), 0});
    for (const Calculated &c : m_calculated)
        fields.push_back(c.field);
    setFields(std::move(fields));
}

int TQuery::readRows(QSqlQuery &q, int limit, bool *atEnd)
{
    // With five fields of which two are calculated this is 3: indexes 0 to 2 come from the
    // database, 3 and 4 from the calculations.
    const int columns = fieldCount() - static_cast<int>(m_calculated.size());
    int read = 0;
    *atEnd = false;
    const TStoredColumns stored(q);
    // The limit is tested before next(), so a result of exactly 50 rows read with a limit of 50
    // does not report its end yet; the following fetchMore() finds no row, returns 0 and releases
    // the cursor.
    while (limit < 0 || read < limit) {
        if (!q.next()) {
            *atEnd = true;
            if (q.lastError().isValid())
                m_lastError = q.lastError().text();
            break;
        }
        DataRow &row = appendLoadedRow();
        for (int i = 0; i < columns; ++i)
            row[i] = stored.value(i);
        // Filled from left to right, so a calculation can read the calculated fields added before
        // it.
        for (size_t c = 0; c < m_calculated.size(); ++c)
            row[columns + c] = coerce(m_calculated[c].field, m_calculated[c].calculation(RowReader(*this, row)));
        ++read;
    }
    m_rowsRead += read;
    return read;
}

std::vector<FieldDef> TMemTable::parseFields(const QString &spec)
{
    static const QHash<QString, FieldType> types = {
        {"auto", FieldType::Auto},  {"i", FieldType::Integer}, {"i16", FieldType::SmallInt}, {"i64", FieldType::LargeInt},
        {"f", FieldType::Float},    {"b", FieldType::Boolean}, {"s", FieldType::String},     {"w", FieldType::String},
        {"d", FieldType::DateTime}, {"blob", FieldType::Blob}};
    std::vector<FieldDef> fields;
    for (const FieldSpecItem &item : ParseFieldSpec(spec)) {
        // Checked in debug builds; elsewhere an unknown type yields a value-initialized FieldType.
        Q_ASSERT(types.contains(item.type));
        fields.push_back({item.name, types.value(item.type), item.size});
    }
    return fields;
}

void TMemTable::defineFields(const QString &spec)
{
    // Rows and indexes were made for the old fields, so both go before the new ones are set.
    close();
    clearIndexes();
    setFields(parseFields(spec));
}

void TMemTable::loadRows(std::vector<DataRow> rows)
{
    loadRows(rows.size(), [&rows](size_t index, DataRow &row) {
        DataRow &given = rows[index];
        // Values beyond the last field are ignored, and fields without a given value stay null.
        for (size_t f = 0; f < given.size() && f < row.size(); ++f)
            row[f] = std::move(given[f]);
    });
}

void TMemTable::loadRows(size_t count, const std::function<void(size_t index, DataRow &row)> &fill)
{
    openEmpty();
    reserveRows(count);
    const std::vector<FieldDef> &fields = fieldDefs();
    // The type each field keeps its values in: a value of that type (and a text within the field's size)
    // is stored as it is, without asking the general question for every value. The check reads the
    // variant's own type and null mark directly: a table of a hundred thousand rows asks it millions of times.
    std::vector<const QtPrivate::QMetaTypeInterface *> ownType;
    for (const FieldDef &field : fields) {
        switch (field.type) {
        case FieldType::String: ownType.push_back(QMetaType::fromType<QString>().iface()); break;
        case FieldType::Integer:
        case FieldType::SmallInt: ownType.push_back(QMetaType::fromType<int>().iface()); break;
        case FieldType::Float: ownType.push_back(QMetaType::fromType<double>().iface()); break;
        case FieldType::Boolean: ownType.push_back(QMetaType::fromType<bool>().iface()); break;
        case FieldType::LargeInt: ownType.push_back(QMetaType::fromType<qlonglong>().iface()); break;
        default: ownType.push_back(nullptr); break; // auto numbers, dates and blobs: always the general question
        }
    }
    qint64 nextAuto = 1;
    for (size_t i = 0; i < count; ++i) {
        DataRow &row = appendLoadedRow();
        fill(i, row);
        for (size_t f = 0; f < fields.size(); ++f) {
            QVariant &value = row[f];
            const FieldDef &field = fields[f];
            const QVariant::Private &d = value.data_ptr();
            // In an s20 field a text of 20 characters is finished here, while one of 21 goes on to
            // the slower checks.
            if (ownType[f] && d.typeInterface() == ownType[f] && !d.is_null
                && (field.type != FieldType::String || field.size <= 0
                    || static_cast<const QString *>(value.constData())->size() <= field.size))
                continue;
            if (field.type == FieldType::Auto && value.isNull()) {
                value = static_cast<int>(nextAuto++);
            } else if (!storesAsIs(field, value)) {
                bool ok = false;
                QVariant v = coerce(fields[f], value, &ok);
                // A value that cannot be made the field's type becomes null, and the load goes on.
                value = ok ? std::move(v) : QVariant();
            }
        }
    }
    // If three empty auto fields took 1 to 3, numbering carries on from 4.
    setNextAuto(nextAuto);
    finishLoading();
}
