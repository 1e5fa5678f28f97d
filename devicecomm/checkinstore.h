#pragma once
#include "core/db/dbkind.h"

#include <QString>
#include <functional>
#include <cstdint>
#include <optional>
#include <vector>

// One check-in as every path stores it: downloads and live pushes from terminals, the USB disk, and
// the record files. Each path first asks whether the user's punch at that second is already stored,
// so a punch is stored once whichever terminal or file brings it.
struct CheckinRow
{
    QString Userid;
    QString CheckTime; // the terminal's wall-clock time as "yyyy-MM-dd HH:mm:ss" (terminaltime.h), no zone
    int CheckType = 0;
    qint64 Sensorid = 0;
    int WorkType = 0;
    int AttFlag = 0;
    bool OpenDoorFlag = false;
    std::optional<double> Temperature; // only the record forms that carry one
    std::optional<int> WhyNoOpen;
    int Mask = 2;
};

// The size of SQLite's page cache while a download runs, in KiB: enough for the pages a download keeps
// using, not the whole table (why in checkinstore.cpp).
constexpr int DownloadPageCacheKb = 16384;

// Failed: the database did not take the row (LastCheckinStoreError says why).
enum class CheckinStoreResult { Stored, Duplicate, Failed };

// True when the user has a check-in at exactly that second (wall-clock text), on any terminal.
bool CheckRecordExists(const QString &userId, const QString &checkTime);

// Stores one row on its own: unless the punch is already stored it is inserted, in the transaction
// that is open (a download's, a result-pump turn's) or by itself. A failed insert undoes only this row.
CheckinStoreResult StoreCheckin(const CheckinRow &row);

// Stores one row of the running download (CheckinDownload) into the download's transaction. A row the
// database refuses fails the whole download: its transaction is rolled back at once and every later
// row of it is refused without touching the database. Without a running download: StoreCheckin.
CheckinStoreResult StoreDownloadedCheckin(const CheckinRow &row);

// Stores rows in one go, in the transaction that is open (a download's, a pump turn's) or in one of
// their own, with each row's result in their order, as StoreCheckin gives them one by one: a punch
// already stored or met earlier among the rows is a duplicate. On the server the rows reach it in one
// copy and are checked and inserted by one statement. When the database refuses a row, the rows are
// stored again one at a time, so that only that row fails.
std::vector<CheckinStoreResult> StoreCheckins(const std::vector<CheckinRow> &rows);

// The database's own words for the last failed store or commit.
QString LastCheckinStoreError();

// An SQL expression that gives Checkinout.CheckTime as its wall-clock text "yyyy-MM-dd HH:mm:ss" on
// each kind of database, so that a reader never sees it through the computer's time zone.
QString CheckTimeTextExpression(DbKind kind);

// Groups the check-ins stored during one turn of the result pump into one transaction, begun with the
// first store and committed when the turn ends, so that a burst of pushed records costs one commit.
// Inside a running download the stores simply join the download's transaction.
class CheckinBatch
{
public:
    // logError: where a commit the database refused is reported (may be empty).
    explicit CheckinBatch(std::function<void(const QString &)> logError = {});
    ~CheckinBatch();
    CheckinBatch(const CheckinBatch &) = delete;
    CheckinBatch &operator=(const CheckinBatch &) = delete;

private:
    std::function<void(const QString &)> m_logError;
};

// One download from a terminal: its records go into one transaction, committed once the download has
// ended and before the terminal is told that its records were taken. Rows that other paths store
// meanwhile (records other terminals push) join the same transaction. What is not committed when the
// object ends is rolled back: a crash or a killed program loses no more than the download, which the
// terminal then offers again. A download begun while another runs joins that one.
class CheckinDownload
{
public:
    // How the download's rows reach the database. InBatches: on the server, StoreDownloadedCheckin
    // gathers the rows and writes them a batch at a time (one round trip per row costs more than the
    // row), each row it gathered answered Stored; which of them were duplicates is known once their
    // batch is written (duplicates()). A row the database refuses fails the download when its batch is
    // written, at the latest at the commit. Any other store or look-up meanwhile writes the gathered
    // rows first. On SQLite rows are written one by one either way.
    enum class Writing { RowByRow, InBatches };

    // logError: where the pushed check-ins it commits before it begins are reported when the database
    // refuses them (may be empty).
    explicit CheckinDownload(const std::function<void(const QString &)> &logError = {}, Writing writing = Writing::RowByRow);
    ~CheckinDownload();
    CheckinDownload(const CheckinDownload &) = delete;
    CheckinDownload &operator=(const CheckinDownload &) = delete;

    // Commits the rows stored so far; false when the download had failed or the database refuses the
    // commit (everything of it is then rolled back).
    bool commit();
    bool failed() const { return m_failed; }
    // Why the database refused the download's rows.
    QString error() const { return m_error; }
    // A number that is new for every download, so that what a store works out once per download can
    // be kept for it.
    std::uint64_t serial() const { return m_serial; }
    // The rows of a download InBatches found to be duplicates when their batch was written.
    int duplicates() const { return m_duplicates; }
    bool inBatches() const { return m_inBatches; }
    // Writes the rows gathered so far (InBatches); false when the database refused them, and the
    // download has then failed.
    bool writeGathered();

    // The download running now (the outermost one), or nullptr.
    static CheckinDownload *running();

    // The database refused a row of the download: everything of it is rolled back at once.
    void fail(const QString &error);

private:
    bool m_outermost = true;
    bool m_inBatches = false;
    int m_duplicates = 0;
    bool m_failed = false;
    bool m_committed = false;
    QString m_error;
    std::uint64_t m_serial = 0;
};
