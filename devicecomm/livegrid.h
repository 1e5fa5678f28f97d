#pragma once
// The rows of the real-time monitor's live grid and its employee panel, kept as plain data: the
// monitor's poll adds one record at a time, the window shows what is here.
#include "core/db/query.h"
#include "devicecomm/devicesession.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The picture shown for an employee without one: the program folder's Images/NoPhoto.jpg, empty
// when there is none.
QByteArray NoPhotoPicture();

class TLiveGrid
{
public:
    // The grid's columns are the table's first fields, in order; KeyField numbers the rows.
    static constexpr int ColumnCount = 17;
    static constexpr const char *KeyField = "Seq";
    // Fields of the columns that show a tick (the door opened, the mask worn).
    static constexpr int OpenDoorColumn = 13;
    static constexpr int MaskColumn = 15;

    TLiveGrid();

    TMemTable rows; // oldest first, at most BaseSet.RealTimeRecordCount
    // The employee panel beside the grid.
    QString R_Userid, R_Name, R_Dept;
    QByteArray picture; // JPEG bytes of the employee, or of Images/NoPhoto.jpg
    bool pictureVisible = false;

    // The text of an attendance state (the state table's third text); empty without one.
    std::function<QString(int state)> statusText;
    // Whether the monitor's start button is enabled (the monitor is off).
    std::function<bool()> startEnabled;

    // One record of the monitor's poll (mode 2) or of the terminal worked on, current (any other mode).
    // A record that cannot be shown is left out; the grid stays consistent.
    void ShowMonitorRecord(const TMachineInfo &current, const QString &checkTime, int checkType, int workType, qint64 userId,
                           int attFlag, bool openDoorFlag, int mode, qint64 machineId, int temperatureX10, int whyNoOpen,
                           int mask);
};
