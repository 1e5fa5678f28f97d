#pragma once
// The system parameters page's logic: the communication parameters (a changed port moves the device
// library), the scheduled download with the automatic export (the next download planned at once), the
// backup at exit, the custom employee fields and the remembered value lists of five employee fields.
// Each store checks the right to the page (rights word 1 item 2) where it runs.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TDM;

// The port the device library listens on when the field is left empty.
inline constexpr int DefaultNetPort = 5010;
inline constexpr int CustomFieldNameLength = 20;

// The communication group's controls: the drop-downs by the index of their entry.
struct TCommParameters
{
    int comDelayItem = 0; // "1" to "5" seconds
    int netDelayItem = 0; // "1" to "10" seconds
    int rs485Item = 0;    // "200" to "500" milliseconds in steps of 50
    QString port;         // digits; empty is 5010
    bool timezone = false;
    bool fahrenheit = false;
    bool temperature = false;
    bool mask = false;
};
TCommParameters CommParametersFromSettings();

// Moves the device library to a port; false when it cannot listen there (it then keeps its port).
using TPortChange = std::function<bool(int port)>;

// "应用" of the communication parameters. A port outside 1 to 65535 is refused before anything is
// stored ("PortRange"). When the library cannot move to a new port it stays on the old one, which
// Att.ini keeps, and the operator is told ("PortInUse").
TActionOutcome ApplyCommParameters(OperatorInterface &op, const TLoginUser &user, const TCommParameters &values,
                                   const QString &groupCaption, const TPortChange &changePort);

// The scheduled download and export group.
struct TDownloadExport
{
    std::array<QString, 5> times; // as typed; what is no time of day is stored empty
    bool enableExport = false;
    QString exportPath;
    int lenNumber = 0;
    QString formatTime;
    bool enableStatus = false;
    int lenStatus = 0;
    bool enableSensorId = false;
    int lenSensorId = 0;
    int separator = 0;
};
TDownloadExport DownloadExportFromSettings();
// "HH:mm" for a time of day typed as "8:30" or "08:30", else empty.
QString DownloadTimeText(const QString &typed);

// "应用" of the download group: the automatic export without a folder is refused ("NoPath"); the times
// are stored and the next download planned at once through arm (the download timer's switch).
TActionOutcome ApplyDownloadExport(OperatorInterface &op, const TLoginUser &user, TDownloadExport &values,
                                   const QString &groupCaption, const std::function<void(bool)> &arm);

// The backup at exit, stored at each click.
void SaveAutoBackup(bool on);

// The custom employee fields (BasePara.CustomField, every name followed by ","). Removing fields also
// removes their values from every employee's OtherInfo in the same transaction, so no value is shown
// under another field's name.
class TCustomFields
{
public:
    TCustomFields(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);
    QStringList Names();
    // A name with "," ("SameValue2") or one already listed, same case ("SameValue"), is refused.
    TActionOutcome Add(const QString &name);
    // After the question "DeleteValue".
    TActionOutcome Delete(int index);
    // After the question "DeleteAllValue".
    TActionOutcome Clear();

private:
    TActionOutcome store(const QStringList &names, int removedIndex, bool removeAll);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};

// One employee's OtherInfo without the value at index (values are ","-terminated, in field order).
QString RemoveCustomValue(const QString &otherInfo, int index);

// The remembered values of the employee fields "Field1" to "Field5" (DefineField).
class TFieldValueLists
{
public:
    TFieldValueLists(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);
    QStringList Values(int field); // field 1 to 5
    TActionOutcome Add(int field, const QString &value);
    TActionOutcome Delete(int field, const QString &value);
    TActionOutcome Clear(int field);

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
