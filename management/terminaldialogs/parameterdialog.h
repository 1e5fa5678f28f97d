#pragma once
// The terminal-parameter dialog (TFrmSet) and the bell dialog (TFrmSetRing) without their windows.
// TParameterDialog holds the values the window shows, reads them from the connected terminal when it
// opens, applies the typing limits and defaults, and writes, clears and initialises the terminal.
// TBellDialog keeps the bell list of MachineInfo.dat and sends it to the ticked terminals.
#include "devicecomm/settingswrappers.h"
#include "devicecomm/terminalparams.h"

#include <QList>
#include <QString>
#include <QStringList>

class OperatorInterface;

class TParameterDialog
{
public:
    // label: the terminal's name in progress lines (clientid(clientname) of the current row).
    TParameterDialog(OperatorInterface &op, QString label);

    TFrmSetValues values;
    bool initialiseAllowed = false; // Button1 and Button2
    bool okAllowed = false;         // S_OK: only for values read from this terminal
    bool magneticEnabled = true;    // EdtMagnetic
    bool ringItemsReplaced = false; // E_Ring takes "E_Ring2.Items.Text2" (models with more bell modes)
    bool passwordVisible = false;

    // The show: rights, then, for a fingerprint-and-card terminal, its values read.
    void Open();
    // E_wghead is used only by the Wiegand mode with the fixed site code.
    bool WiegandHeadEnabled() const { return values.E_Wiegand == 2; }
    // The limit an editor's typed text is held to (-1: none), and the text it becomes.
    static int TypingLimit(const QString &editor);
    static QString LimitTyped(const QString &editor, const QString &text);
    // S_default: the defaults into the values; nothing is sent.
    void Defaults();
    // S_OK: true when the terminal took blocks 1 and 2 (the dialog then closes).
    bool Write();
    // Button1 / Button2, each confirmed first; true closes the dialog.
    bool ClearRecords();
    bool Initialise();

private:
    OperatorInterface &m_op;
    QString m_label;
};

// The bell list of MachineInfo.dat, section RingTime: up to 30 slots.
struct TBellList
{
    QList<TFrmSetRingValues::Bell> bells;
    int RingTimes = 0; // the first empty slot; 30 when all were filled
};
TBellList LoadRingTimes(const QString &path);
// All 30 slots: the bells into slots 1..n, empty times and mask 0 into the rest.
void SaveRingTimes(const QString &path, const QList<TFrmSetRingValues::Bell> &bells);

class TBellDialog
{
public:
    TBellDialog(OperatorInterface &op, QString machineInfoPath);

    QList<TFrmSetRingValues::Bell> rows; // ListView1
    int RingTimes = 0;
    QString T_Ringtime = QStringLiteral("00:00");
    int weekdays = 0x3E; // CB1-CB5 (Monday to Friday); bit 0 Sunday ... bit 6 Saturday

    void Load();
    // ListView1Click: the row into the editors.
    void ShowRow(int row);
    // S_Add: false when nothing was added (the operator was told why, except for an empty time).
    bool Add();
    // S_Del: the selected rows, once the operator confirmed.
    bool DeleteRows(QList<int> selected);
    // S_OK: the first selected row takes the editors (checked as on Add), the list is saved and sent
    // over the ticked terminals. False when the edited bell was refused; the dialog then stays open.
    bool Ok(const QList<int> &selected);

    static bool TimeEmpty(const QString &text);

private:
    // The editors' bell checked for a valid time and against the other rows (except `except`).
    bool CheckEdited(int except, QString &time);

    OperatorInterface &m_op;
    QString m_path;
};
