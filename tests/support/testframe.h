#pragma once
// The frame's services for pages made without the main window: it counts what a page asks of it,
// offers the device selection once a test says what the selection does, and hands out the ribbon
// items a test made.
#include "core/ui/tabpage.h"

#include <QHash>
#include <QList>
#include <functional>

class TTestFrame : public TFrameServices, public TTerminalSelection
{
public:
    int ends = 0;
    int operatorChanges = 0;
    QList<int> ports;      // the ports the library was asked to move to
    bool portMoves = true; // whether it could
    // The device selection: empty, no page offers it; otherwise what it does with the operation.
    std::function<bool(int operation, const QStringList &employeeIds)> selection;
    QHash<QString, QWidget *> ribbonItems;

    void endProgram() override { ++ends; }
    void operatorChanged() override { ++operatorChanges; }
    bool changeLibraryPort(int port) override
    {
        ports << port;
        return portMoves;
    }
    TTerminalSelection *terminalSelection() override { return selection ? this : nullptr; }
    bool SelectTerminalsAndRun(int operation, const QStringList &employeeIds) override { return selection(operation, employeeIds); }
    QWidget *ribbonItem(const QString &item) override { return ribbonItems.value(item); }
};
