#include "devicecomm/checkinstore.h"

#include "core/db/datamodule.h"
#include "core/db/pgcursor.h"
#include "core/db/savepoint.h"
#include "devicecomm/devicestate.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

// How long a store waits for another writer's lock on the server before the row fails; SQLite's own
// busy timeout of the connection is as long.
const QString ServerLockTimeout = QStringLiteral("set local lock_timeout = '5s'");
// SQLite's page cache for the store's connection while a download runs. A download appends to the
// table and to the end of each employee's run in the user-and-time index, which is also where the
// duplicate check looks: the pages it keeps using are the last leaf of each employee and the paths to
// them, about 4 KiB per employee. The pages it is done with go to the WAL as the cache fills, and a
// leaf that was pushed out comes back from the file system's cache. A cache that holds the whole table instead makes every page look-up slower as the table grows
// (its page table and dirty list no longer fit the processor's caches): a download of 1,000,000
// records took 13-14 times as long as one of 100,000.
const QString SqliteCacheSize = QStringLiteral("pragma cache_size = -%1").arg(DownloadPageCacheKb);

// A prepared statement that binds a number again only when it differs from the one bound for the
// previous row: the bound values stay with the statement from one execution to the next, and the
// numbers of a download's rows seldom change (one terminal, mostly the same state and verify mode).
class NumberBinder
{
public:
    explicit NumberBinder(QSqlQuery &q) : m_query(q) {}
    void bind(int position, qint64 value)
    {
        auto &slot = m_bound[static_cast<std::size_t>(position)];
        if (slot && *slot == value)
            return;
        m_query.bindValue(position, value);
        slot = value;
    }
    // After a failed execution nothing is taken for granted.
    void forget() { m_bound.fill(std::nullopt); }

private:
    QSqlQuery &m_query;
    std::array<std::optional<qint64>, 12> m_bound{};
};

// The statements of the store, prepared once for a download or a pump turn; outside of those they are
// prepared for the one call. Values are bound by position.
struct Statements
{
    explicit Statements(const QSqlDatabase &db) : exists(db), latest(db), insertPlain(db), insertExtended(db)
    {
        exists.setForwardOnly(true);
        exists.prepare(QStringLiteral("select Logid from Checkinout where Userid=? and CheckTime=?"));
        latest.setForwardOnly(true);
        latest.prepare(QStringLiteral("select max(CheckTime) from Checkinout where Userid=?"));
        insertPlain.prepare(QStringLiteral(
            "insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,Checked,mask) "
            "values(?,?,?,?,?,?,?,0,0,?)"));
        insertExtended.prepare(QStringLiteral(
            "insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,Checked,"
            "mask,temperature,whynoopen) values(?,?,?,?,?,?,?,0,0,?,?,?)"));
    }
    QSqlQuery exists, latest, insertPlain, insertExtended;
    NumberBinder plainNumbers{insertPlain}, extendedNumbers{insertExtended};
};

// Who opened the transaction that runs on the connection now.
enum class Owner { None, Batch, Download };

struct StoreState
{
    Owner owner = Owner::None;
    int batchDepth = 0;
    CheckinDownload *download = nullptr; // the outermost running download
    std::uint64_t downloads = 0;         // serial numbers
    std::unique_ptr<Statements> statements;
    QString lastError;
    // The latest check-in time stored for each user a download's transaction has met, while that
    // transaction holds SQLite's write lock (see LaterThanStored).
    QHash<QString, QString> latestTimes;
    // The rows a download InBatches gathered on the server and has not written yet.
    std::vector<CheckinRow> gathered;
};
StoreState S;

QSqlDatabase Db()
{
    return DM->database();
}

bool Exec(const QString &sql, QString *error = nullptr)
{
    QSqlQuery q(Db());
    const bool ok = q.exec(sql);
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

bool Begin(Owner owner, QString *error)
{
    QSqlDatabase db = Db();
    if (DM->kind() == DbKind::SQLite) {
        // The write lock is taken at the start, waiting for another writer as long as the busy timeout
        // lets it: a transaction that read first and then wants to write after another program wrote
        // meanwhile is refused at once, without waiting (programs downloading at the same time).
        if (!Exec(QStringLiteral("begin immediate"), error))
            return false;
    } else if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    S.owner = owner;
    S.latestTimes.clear();
    if (DM->kind() == DbKind::PostgreSQL)
        Exec(ServerLockTimeout);
    return true;
}

bool Commit(QString *error)
{
    QSqlDatabase db = Db();
    S.owner = Owner::None;
    S.latestTimes.clear();
    S.gathered.clear();
    if (db.commit())
        return true;
    *error = db.lastError().text();
    db.rollback();
    return false;
}

void Rollback()
{
    S.owner = Owner::None;
    S.latestTimes.clear();
    S.gathered.clear();
    Db().rollback();
}

// The kept statements while a batch or a download is open; released when neither is.
Statements &KeptStatements()
{
    if (!S.statements)
        S.statements = std::make_unique<Statements>(Db());
    return *S.statements;
}

void ReleaseStatementsWhenIdle()
{
    if (S.batchDepth == 0 && !S.download)
        S.statements.reset();
}

bool Exists(Statements &st, const QString &userId, const QString &checkTime, bool *failed = nullptr)
{
    QSqlQuery &q = st.exists;
    q.bindValue(0, userId);
    q.bindValue(1, checkTime);
    const bool ran = q.exec();
    if (!ran) {
        S.lastError = q.lastError().text();
        if (failed)
            *failed = true;
    }
    const bool exists = ran && q.next();
    q.finish();
    return exists;
}

// True when the row's time is later than every time stored for its user, so that it cannot be a
// duplicate. Known only inside a download's transaction on SQLite: once the transaction has written,
// it holds the file's write lock and no other connection adds check-ins until it ends, and on this
// connection every check-in is stored here. The user's latest time is read once per download (one
// look-up instead of one per record, which is most of a large download's work in the index); a
// terminal delivers its records in time order, so nearly all of them pass without a look-up. On the
// server other programs store check-ins meanwhile: there every row is looked up.
bool LaterThanStored(Statements &st, const CheckinRow &row, bool *failed)
{
    if (S.owner != Owner::Download || DM->kind() != DbKind::SQLite)
        return false;
    auto known = S.latestTimes.find(row.Userid);
    if (known == S.latestTimes.end()) {
        QSqlQuery &q = st.latest;
        q.bindValue(0, row.Userid);
        if (!q.exec()) {
            S.lastError = q.lastError().text();
            *failed = true;
            return false;
        }
        const QString latest = q.next() ? q.value(0).toString() : QString();
        q.finish();
        known = S.latestTimes.insert(row.Userid, latest);
    }
    return row.CheckTime > *known;
}

void NoteStored(const CheckinRow &row)
{
    const auto known = S.latestTimes.find(row.Userid);
    if (known != S.latestTimes.end() && row.CheckTime > *known)
        *known = row.CheckTime;
}

// The duplicate check and the insert of one row.
CheckinStoreResult ExistsOrInsert(Statements &st, const CheckinRow &row)
{
    bool failed = false;
    if (!LaterThanStored(st, row, &failed)) {
        const bool duplicate = !failed && Exists(st, row.Userid, row.CheckTime, &failed);
        if (failed)
            return CheckinStoreResult::Failed;
        if (duplicate)
            return CheckinStoreResult::Duplicate;
    }
    const bool extended = row.Temperature.has_value() || row.WhyNoOpen.has_value();
    QSqlQuery &q = extended ? st.insertExtended : st.insertPlain;
    NumberBinder &numbers = extended ? st.extendedNumbers : st.plainNumbers;
    q.bindValue(0, row.Userid);
    q.bindValue(1, row.CheckTime);
    numbers.bind(2, row.CheckType);
    numbers.bind(3, row.Sensorid);
    numbers.bind(4, row.WorkType);
    numbers.bind(5, row.AttFlag);
    numbers.bind(6, row.OpenDoorFlag ? 1 : 0);
    numbers.bind(7, row.Mask);
    if (extended) {
        q.bindValue(8, row.Temperature.value_or(0.0));
        numbers.bind(9, row.WhyNoOpen.value_or(0));
    }
    const bool stored = q.exec();
    if (stored) {
        NoteStored(row);
    } else {
        S.lastError = q.lastError().text();
        numbers.forget();
    }
    q.finish();
    return stored ? CheckinStoreResult::Stored : CheckinStoreResult::Failed;
}

// How many rows a download InBatches gathers before it writes them: a batch costs a few round trips,
// and the rows of one take a few hundred kilobytes on their way.
constexpr std::size_t ServerBatchRows = 5000;

// The server's table for a batch: made in the transaction at its first batch and dropped with it.
const QString BatchTable = QStringLiteral("stlx_checkin_rows");

// One batch of rows on the server: copied into the batch table, then checked and inserted by one
// statement, in their order, and the positions of the duplicates returned. A punch is a duplicate when
// it is stored already or an earlier row of the batch has it. Every row is a duplicate or inserted, or
// the statement fails as a whole (the caller's transaction or savepoint takes it back).
bool WriteServerBatch(const std::vector<CheckinRow> &rows, std::vector<CheckinStoreResult> &results, QString *error)
{
    QSqlDatabase db = Db();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto failed = [&](const QSqlQuery &query) {
        *error = query.lastError().text();
        return false;
    };
    if (!q.exec(QStringLiteral("select to_regclass('pg_temp.%1') is not null").arg(BatchTable)) || !q.next())
        return failed(q);
    const bool made = q.value(0).toBool();
    q.finish();
    if (!q.exec(made ? QStringLiteral("truncate %1").arg(BatchTable)
                     : QStringLiteral("create temp table %1(seq integer, Userid varchar, CheckTime timestamp(0), "
                                      "CheckType integer, Sensorid bigint, WorkType integer, AttFlag integer, "
                                      "OpenDoorFlag integer, mask integer, temperature double precision, whynoopen integer) "
                                      "on commit drop")
                           .arg(BatchTable)))
        return failed(q);
    QByteArray data;
    data.reserve(static_cast<qsizetype>(rows.size()) * 64);
    const auto number = [&data](qint64 value) {
        data += QByteArray::number(value);
        data += '\t';
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CheckinRow &row = rows[i];
        number(static_cast<qint64>(i));
        AppendPgCopyText(data, row.Userid);
        data += '\t';
        AppendPgCopyText(data, row.CheckTime);
        data += '\t';
        number(row.CheckType);
        number(row.Sensorid);
        number(row.WorkType);
        number(row.AttFlag);
        number(row.OpenDoorFlag ? 1 : 0);
        number(row.Mask);
        // The columns' own defaults for the record forms without them.
        data += QByteArray::number(row.Temperature.value_or(0.0), 'g', 17);
        data += '\t';
        data += QByteArray::number(row.WhyNoOpen.value_or(0));
        data += '\n';
    }
    if (!PgCopyIn(db, QStringLiteral("copy %1 from stdin").arg(BatchTable), data, error))
        return false;
    const QString columns = QStringLiteral(
        "Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,Checked,mask,temperature,whynoopen");
    // Each row's look-up is a sub-select with a limit: the planner keeps it as one probe of the
    // user-and-time index per row. Written as exists, it may hash the whole of Checkinout for every
    // batch instead, and a download of 1,000,000 records then took minutes, growing with the table.
    if (!q.exec(
            QStringLiteral("with b as (select t.*, row_number() over (partition by t.Userid, t.CheckTime order by t.seq) > 1 "
                           "or (select true from Checkinout c where c.Userid = t.Userid and c.CheckTime = t.CheckTime limit 1) "
                           "is not null as dup from %1 t), "
                           "ins as (insert into Checkinout(%2) select Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,"
                           "OpenDoorFlag,0,0,mask,temperature,whynoopen from b where not dup order by seq) "
                           "select seq from b where dup")
                .arg(BatchTable, columns)))
        return failed(q);
    results.assign(rows.size(), CheckinStoreResult::Stored);
    while (q.next()) {
        const auto at = static_cast<std::size_t>(q.value(0).toLongLong());
        if (at < results.size())
            results[at] = CheckinStoreResult::Duplicate;
    }
    return true;
}

} // namespace

CheckinBatch::CheckinBatch(std::function<void(const QString &)> logError) : m_logError(std::move(logError))
{
    ++S.batchDepth;
}

CheckinBatch::~CheckinBatch()
{
    if (--S.batchDepth > 0)
        return;
    if (S.owner == Owner::Batch) {
        QString error;
        if (!Commit(&error)) {
            // The rows of this turn were pushed records: their terminals still hold them as new
            // records, and the next download brings them.
            S.lastError = error;
            if (m_logError)
                m_logError(QStringLiteral("pushed check-ins not stored: ") + error);
        }
    }
    ReleaseStatementsWhenIdle();
}

CheckinDownload::CheckinDownload(const std::function<void(const QString &)> &logError, Writing writing)
{
    if (S.download) {
        m_outermost = false;
        m_serial = S.download->m_serial;
        return;
    }
    S.download = this;
    m_serial = ++S.downloads;
    m_inBatches = writing == Writing::InBatches && DM->kind() == DbKind::PostgreSQL;
    QString error;
    // Rows a pump turn stored just before are complete: they are committed first.
    if (S.owner == Owner::Batch && !Commit(&error) && logError)
        logError(QStringLiteral("pushed check-ins not stored: ") + error);
    if (DM->kind() == DbKind::SQLite)
        Exec(SqliteCacheSize);
    if (!Begin(Owner::Download, &error))
        fail(error);
}

CheckinDownload::~CheckinDownload()
{
    if (!m_outermost)
        return;
    if (S.owner == Owner::Download)
        Rollback();
    S.download = nullptr;
    ReleaseStatementsWhenIdle();
}

bool CheckinDownload::commit()
{
    if (!m_outermost)
        return !S.download->failed();
    if (m_failed)
        return false;
    if (m_committed)
        return true;
    if (!writeGathered())
        return false;
    QString error;
    if (S.owner != Owner::Download || !Commit(&error)) {
        fail(error.isEmpty() ? QStringLiteral("the download's transaction ended before its commit") : error);
        return false;
    }
    m_committed = true;
    return true;
}

bool CheckinDownload::writeGathered()
{
    if (!m_outermost)
        return S.download->writeGathered();
    if (S.gathered.empty())
        return !m_failed;
    std::vector<CheckinRow> rows;
    rows.swap(S.gathered);
    std::vector<CheckinStoreResult> results;
    QString error;
    if (S.owner != Owner::Download || !WriteServerBatch(rows, results, &error)) {
        fail(error.isEmpty() ? QStringLiteral("the download's transaction ended before its rows were written") : error);
        return false;
    }
    m_duplicates += static_cast<int>(std::count(results.begin(), results.end(), CheckinStoreResult::Duplicate));
    return true;
}

CheckinDownload *CheckinDownload::running()
{
    return S.download;
}

void CheckinDownload::fail(const QString &error)
{
    if (!m_outermost) {
        S.download->fail(error);
        return;
    }
    m_failed = true;
    m_error = error;
    S.lastError = error;
    S.gathered.clear();
    // The server ignores every later statement of a failed transaction, and SQLite may already have
    // rolled it back itself: it is rolled back now, so the connection serves everyone else again.
    if (S.owner == Owner::Download)
        Rollback();
}

// The rows a download InBatches gathered are written before anything else reads or writes check-ins,
// so that every duplicate check sees them.
void WriteGatheredRows()
{
    if (S.download && !S.gathered.empty())
        S.download->writeGathered();
}

bool CheckRecordExists(const QString &userId, const QString &checkTime)
{
    WriteGatheredRows();
    if (S.statements)
        return Exists(*S.statements, userId, checkTime);
    Statements once(Db());
    return Exists(once, userId, checkTime);
}

CheckinStoreResult StoreCheckin(const CheckinRow &row)
{
    WriteGatheredRows();
    if (S.owner == Owner::None) {
        if (S.batchDepth == 0) {
            // No transaction and no pump turn: the row commits by itself.
            if (S.statements)
                return ExistsOrInsert(*S.statements, row);
            Statements once(Db());
            return ExistsOrInsert(once, row);
        }
        QString error;
        if (!Begin(Owner::Batch, &error)) {
            S.lastError = error;
            return CheckinStoreResult::Failed;
        }
    }
    // A failed statement aborts a whole transaction on the server: the savepoint keeps the failure to
    // this one row.
    TSavepoint step(Db(), QStringLiteral("checkin_row"));
    const CheckinStoreResult result = ExistsOrInsert(KeptStatements(), row);
    if (result != CheckinStoreResult::Failed) {
        step.keep();
        return result;
    }
    const QString rowError = S.lastError;
    if (!step.undo()) {
        // The database ended the whole transaction itself (SQLite does on a full disk): what it held
        // is gone, and a running download has failed with it.
        if (S.owner == Owner::Download && S.download)
            S.download->fail(rowError);
        else
            Rollback();
    }
    S.lastError = rowError;
    return CheckinStoreResult::Failed;
}

std::vector<CheckinStoreResult> StoreCheckins(const std::vector<CheckinRow> &rows)
{
    std::vector<CheckinStoreResult> results;
    if (rows.empty())
        return results;
    WriteGatheredRows();
    QString error;
    // Outside any transaction the rows get one of their own, committed when they are stored.
    const bool own = S.owner == Owner::None;
    if (own && !Begin(Owner::Batch, &error)) {
        S.lastError = error;
        return std::vector<CheckinStoreResult>(rows.size(), CheckinStoreResult::Failed);
    }
    // A failed statement aborts a whole transaction on the server: the savepoint takes the rows back
    // alone, and they are then stored one by one so that the refusal stays with its row.
    TSavepoint step(Db(), QStringLiteral("checkin_rows"));
    bool stored = step.opened();
    if (!stored)
        error = step.error();
    if (stored && DM->kind() == DbKind::PostgreSQL) {
        stored = WriteServerBatch(rows, results, &error);
    } else if (stored) {
        Statements &st = KeptStatements();
        for (std::size_t i = 0; stored && i < rows.size(); ++i) {
            results.push_back(ExistsOrInsert(st, rows[i]));
            stored = results.back() != CheckinStoreResult::Failed;
        }
    }
    if (stored) {
        step.keep();
    } else {
        results.clear();
        S.latestTimes.clear(); // what the batch noted went with it
        if (step.undo()) {
            for (const CheckinRow &row : rows)
                results.push_back(StoreCheckin(row));
        } else {
            // The database ended the whole transaction itself: what it held is gone, and a running
            // download has failed with it.
            if (error.isEmpty())
                error = S.lastError;
            if (S.owner == Owner::Download && S.download)
                S.download->fail(error);
            else
                Rollback();
            S.lastError = error;
            results.assign(rows.size(), CheckinStoreResult::Failed);
        }
    }
    if (own && S.owner == Owner::Batch && S.batchDepth == 0) {
        if (!Commit(&error)) {
            S.lastError = error;
            results.assign(rows.size(), CheckinStoreResult::Failed);
        }
        ReleaseStatementsWhenIdle();
    }
    return results;
}

CheckinStoreResult StoreDownloadedCheckin(const CheckinRow &row)
{
    CheckinDownload *download = S.download;
    if (!download)
        return StoreCheckin(row);
    if (download->failed()) {
        S.lastError = download->error();
        return CheckinStoreResult::Failed;
    }
    if (download->inBatches()) {
        S.gathered.push_back(row);
        if (S.gathered.size() >= ServerBatchRows && !download->writeGathered())
            return CheckinStoreResult::Failed;
        return CheckinStoreResult::Stored;
    }
    const CheckinStoreResult result = ExistsOrInsert(KeptStatements(), row);
    if (result == CheckinStoreResult::Failed)
        download->fail(S.lastError);
    return result;
}

QString LastCheckinStoreError()
{
    return S.lastError;
}

QString CheckTimeTextExpression(DbKind kind)
{
    return kind == DbKind::PostgreSQL ? QStringLiteral("to_char(CheckTime,'YYYY-MM-DD HH24:MI:SS')")
                                      : QStringLiteral("CheckTime");
}
