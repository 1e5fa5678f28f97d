#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// One check-in as every path stores it: downloads and live pushes from terminals, the USB disk, and
// the record files. Each path first asks whether the user's punch at that second is already stored,
// so a punch is stored once whichever terminal or file brings it.
struct CheckinRow
{
    QString Userid;
    QDateTime CheckTime;
    int CheckType = 0;
    qint64 Sensorid = 0;
    int WorkType = 0;
    int AttFlag = 0;
    bool OpenDoorFlag = false;
    std::optional<double> Temperature; // only the record forms that carry one
    std::optional<int> WhyNoOpen;
    int Mask = 2;
};

enum class CheckinStoreResult { Stored, Duplicate, Refused };

// True when the user has a check-in at exactly that second, on any terminal.
bool CheckRecordExists(const QString &userId, const QDateTime &checkTime);
// Inserts the row unless the punch is already stored; a refused insert changes nothing.
CheckinStoreResult StoreCheckin(const CheckinRow &row);

// Groups the check-ins stored while it lives into one transaction, begun with the first store and
// committed when it ends, so that a burst of downloaded records costs one commit instead of one per
// record. When a transaction is already running on the connection, the stores simply join it. A
// refused insert inside the group loses only itself: on the server it is rolled back to a savepoint.
class CheckinBatch
{
public:
    CheckinBatch();
    ~CheckinBatch();
    CheckinBatch(const CheckinBatch &) = delete;
    CheckinBatch &operator=(const CheckinBatch &) = delete;
};
