#pragma once
// The terminal record dialog (TFrmNew) without its window: adds a terminal to FingerClient and
// connects to it at once, or changes one. The window (and the UDP search list) fill the record, the
// logic checks the numbers and writes the row, the device list, the operator's terminal list and the
// dashboard.
#include <QString>
#include <QStringList>
#include <functional>

class OperatorInterface;

// What the dialog's controls hold, by their names.
struct TTerminalRecord
{
    bool adding = true; // E_ID enabled
    QString E_ID, E_SID, E_Name;
    int groupId = -1; // E_group's selected node (device group id); -1 none
    int E_ZT = 0;     // RecStatus
    int E_BS = 0;     // deviceflag
    int E_Type = 0;   // DeviceType
    int linkMode = 1; // 0 RB1, 1 RB2, 2 RB3, 3 RB4, 4 RB5
    QString E_IP;
    int E_Com2 = 0;                        // COM1 = 0
    QString edt1 = QStringLiteral("5010"); // CommPort
    QString edt2;                          // communication password, in clear only while the dialog is open
    QString timeZone;                      // cbb1's text
};

class TTerminalEditor
{
public:
    enum class Focus { None, E_ID, E_SID, E_Name, edt1 };

    explicit TTerminalEditor(OperatorInterface &op);

    TTerminalRecord record;

    // Add mode with the next free number.
    void PrepareNew(int nextNumber);
    // Modify mode from the FingerClient row of that number; false when there is none.
    bool LoadForModify(int clientNumber);

    // The time zone group is shown when terminals keep their own zones; the list of zone names and
    // the stored zone of the terminal (empty when none).
    static bool TimeZoneShown();
    static QStringList TimeZoneNames();
    QString StoredTimeZone() const;

    // RB2Click: the stored address of this number, when it is one.
    void ServerModeChosen();

    // S_OK. True when the row was written (the dialog closes); otherwise the operator was told why and
    // focus names the editor to go to. A missing or unreadable number or name is named in the message
    // and everything typed stays.
    bool Save();
    Focus focus = Focus::None;

    // Step d of adding: the device list comes to the front when the search list was showing.
    std::function<void()> showDeviceList;

private:
    bool Add(int number, int machineId);
    bool Modify(int number, int machineId);
    bool RefuseInput(const char *key, const char *text, Focus where);
    // "Msg85" with the line of [TerminalInput] that names the field to fill in.
    bool RefuseIncomplete(const char *fieldKey, const char *fieldText, Focus where);
    void DatabaseFailed(const QString &error);

    OperatorInterface &m_op;
};
