#pragma once
// Step 7 of the set-up wizard: finds the terminals on the local network, changes a found terminal's
// network settings and adds terminals to FingerClient, from a search answer or typed by hand. Nothing
// on it is required: Next is allowed as soon as the step is entered.
//
// The main window's UDP listener does not run yet, so the step has a search of its own on the same
// local port. The first search switches it on; Next switches it off and frees the port before the
// main window binds it. What the step adds is stored at once; Back undoes none of it.
#include "core/operatorinterface.h"
#include "management/udp/udpsearch.h"
#include "settings/wizard/guidemode.h"

#include <optional>

class TDM;

// The add tab's controls (ts1), typed by the operator or filled from a search row.
struct TWizardTerminal
{
    QString E_ID;           // ClientNumber
    QString E_SID;          // Clientid, the machine number
    QString E_Name;         // ClientName
    int groupId = -1;       // E_group: the chosen device group's id, -1 for none
    int E_ZT = 0;           // RecStatus: 0 the terminal's own state, 1 on duty, 2 off duty
    int E_BS = 0;           // deviceflag: 0 attendance, 1 door access, 2 both
    bool serverMode = true; // RB2: the program dials the terminal at E_IP; RB5: the terminal dials in
    QString E_IP;           // at most 15 characters
    int E_Type = 0;         // DeviceType: 0 fingerprint and card (link columns written), 1 face (none)
};

// How "添加" ended.
enum class TWizardAddOutcome {
    Added,      // the terminal row, its operator grant and (when agreed) the employees' rights stored
    Incomplete, // a field is empty: "Msg230"
    NotANumber, // number or machine number is no whole number the column can take
    Exists,     // the number or the machine number is in FingerClient already: "Msg231"
    Failed,     // the database refused the row; nothing of it was kept
};

class TFrmSBset : public TFrmGuideMode
{
public:
    TFrmSBset(TDM &dm, OperatorInterface &op, const TWizardContext &context, const TUdpSearchSettings &settings);

    void inReturn() override;
    // Next: the listener is switched off and its port freed.
    void outReturn() override;

    // The search list (rows(), in arrival order) and its listener.
    TUdpTerminalSearch &search() { return m_search; }

    // The set-up tab's editors and the add tab's, as the page last wrote them.
    TUdpSetupFields setup;
    TWizardTerminal terminal;

    // "搜索": empties the list and sends the search. When the port cannot be bound or the request not
    // sent, the operator is told why and nothing is sent.
    bool B_SelClick();
    // "设置" on the selected row (-1 none): the set-up editors filled from it; the mode chosen by the
    // reply's mode byte; user name and password kept. False with no row ("Msg40" when the list has
    // rows). Set-up answers are reported again after it.
    bool B_SetClick(int selectedRow);
    // btn1 "设置": sends the set-up request built from the editors to the terminal of the selected row.
    // False, and nothing sent, without a selection or with a number or address that does not convert.
    bool btn1Click(int selectedRow);
    // "增加" on the selected row: the add tab filled from it with the next free number (E_ID), the
    // machine number as E_SID and E_Name, its IP; the three lists back at their first entries. The
    // device group and the link mode stay as they are.
    bool B_AddClick(int selectedRow);
    // The highest ClientNumber + 1; 1 for an empty table; nothing when it cannot be read.
    // "添加": stores the add tab's terminal.
    TWizardAddOutcome btnS_OKClick();

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TWizardContext &m_context;
    TUdpTerminalSearch m_search;
};
