#pragma once
#include "core/updatecheck.h"
#include "devicelib/vantrel_sdk.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TDM;

class TResultPump;

// A terminal the program calls at start-up (link mode 1), with the address block the library takes.
struct TerminalCall
{
    QString name;
    QByteArray address; // 16 bytes: the IP address text, zero-filled
    int port = 0;
};
// The call for one row of the terminal table; nullopt for a terminal that calls the program itself,
// and for an address the 16-byte block cannot hold (refused rather than cut to a wrong address).
std::optional<TerminalCall> TerminalCallFor(int linkMode, const QString &name, const QString &ipAddress, int commPort);

// What the exit writes to Att.ini.
struct TMainStateValues
{
    QString language;     // the language list's text
    QString style;        // the ribbon's colour scheme
    QString operatorName; // LoginUser.Name; empty keeps the stored one
};

// The services the main window starts at its first show and stops at the exit: the device library
// with its result pump and the update check; the dashboard is the window's own. Runs on the main
// thread, as the pump's dispatch does, so nothing here needs a lock.
class TMainServices : public QObject
{
    Q_OBJECT
public:
    explicit TMainServices(TDM &dm, QObject *parent = nullptr);
    ~TMainServices() override;

    // The update check, started once: it reports through its finished() signal.
    Tupdate *startUpdateCheck(const QString &appDir);

    // Marks every terminal offline, switches the result pump on, starts the library listening on the
    // port (the device session's library handle), configures it and hands it the password of the first terminal that has
    // one. A library that cannot start leaves the handle 0 and says nothing: every later call is then
    // refused.
    void startDeviceLibrary(int port, bool enableLog);
    // Moves the running library to another port: a new manager listens there first, and only then is
    // the old one stopped, every terminal marked offline, the library configured as at the start and
    // the terminals of link mode 1 called again. False when the new port cannot be opened: the library
    // then goes on where it was.
    bool changeDeviceLibraryPort(int port, bool enableLog);
    TResultPump &resultPump() { return *m_pump; }

    // Calls the terminals of link mode 1 from the device query; `row` runs for every row (with the
    // call when there is one) before the call, so the caller can log and advance its gauge.
    void connectTerminals(const std::function<void(const std::optional<TerminalCall> &call)> &row);

    // The one orderly stop: the state written to Att.ini, the library stopped (it returns once its
    // threads have left), the terminal list closed, the pump off. Every step runs even when one before
    // failed.
    void saveMainState(const TMainStateValues &values);
    bool stopped() const { return m_stopped; }

private:
    void markTerminalsOffline();
    void configureLibrary(bool enableLog);

    TDM &m_dm;
    std::unique_ptr<TResultPump> m_pump;
    QPointer<Tupdate> m_update;
    bool m_stopped = false;
};
