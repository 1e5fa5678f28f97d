#pragma once
// The search panel of the device tab (pnl5): the buttons search, set-up, add, web login and close
// over the list of the terminals that answered the search. The logic is TUdpTerminalSearch; the
// panel shows its rows and wires its buttons to it.
#include "management/udp/udpsearch.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

class TUdpSearchPanel : public QWidget
{
    Q_OBJECT
public:
    TUdpSearchPanel(OperatorInterface &op, const TUdpSearchSettings &settings, QWidget *parent = nullptr);

    TUdpTerminalSearch &Search() { return m_search; }
    // The first selected line of the list, -1 when none is.
    int SelectedRow() const;

    QPushButton *B_AddC = nullptr, *btn18 = nullptr, *btn19 = nullptr, *btn22 = nullptr, *B_web = nullptr;
    QTreeWidget *ListView = nullptr;

    // Handlers.
    void btn18Click();
    void btn19Click();
    void B_AddCClick();
    void B_webClick();
    void ListViewClick();
    void retranslate();

signals:
    // btn22: the device panel comes back.
    void closeRequested();
    // B_AddC: the terminal of the selected line is to be added.
    void addRequested(const TFoundTerminal &row, const TNewTerminalFromSearch &fields);
    // B_web: the terminal's page is to be opened in the default browser.
    void webPageRequested(const QUrl &url);

private:
    void AddLine(int row);
    void ApplyButtons();

    OperatorInterface &m_op;
    TUdpTerminalSearch m_search;
};
