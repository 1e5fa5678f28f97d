#pragma once
// The fingerprint page's logic: the USB scanner (open, close, poll, the two-press enrolment with its
// checks) and enrolment on a network terminal. Results go to the enrolled-template buffers and the
// editor's flags; the page shows what the logic reports through EnrolmentPageView.
#include "management/enrolment/enrolmentview.h"

#include <QStringList>
#include <cstdint>
#include <vector>

class EnrolmentClock;
class FingerScannerLibrary;
class OperatorInterface;
class ScannerLibraries;

enum class EnrolResult { Enrolled, TimedOut, Stopped, NoScanner };

class FingerprintEnrolment
{
public:
    // The scanner wait limit of each press, and the pause after a refused pair of presses.
    static constexpr int PressTimeoutMs = 10000;
    static constexpr int PollStepMs = 5;
    static constexpr int RetryPauseMs = 1000;

    FingerprintEnrolment(ScannerLibraries &scanners, EnrolmentClock &clock, EnrolmentPageView &view, TEnrolmentFlags &flags);

    // Finds and opens the scanner (the first library, else the second), switches its light on and
    // loads the template cache when the one-to-many check needs it. False: "no scanner" is shown.
    bool OpenScanner();
    // Switches the light off and closes the scanner (through the first library, whichever is used).
    bool CloseScanner();
    // One tick of the page's scanner poll: open and close again; whether the enrol buttons may work.
    bool PollScanner();

    // Two presses of one finger (0 first, 1 second) for the employee userId, on the open scanner.
    EnrolResult EnrollFingerprint(int finger, const QString &userId);
    // The enrol button in USB mode: open, enrol, close.
    EnrolResult EnrolOnScanner(int finger, const QString &userId);
    // Ends a running enrolment at its next step, without a message (exit, close).
    void StopEnrolling() { m_enrolling = false; }

    bool LinkFinger() const { return m_linkFinger; }
    bool fingermode() const { return m_fingermode; }
    bool IsEnrolling() const { return m_enrolling; }

    // Network mode: the terminals that are online and enrol fingers over the network, each as its
    // number, "(", its name and ")". With any, the status says the device is ready.
    QStringList EnterNetworkMode();
    // Enrolment of finger 1 (first) or 2 (second) on the terminal of a list entry. The employee is
    // deleted on that terminal for the enrolment; one who has a right there is uploaded again
    // afterwards with his stored templates. True when a template arrived.
    bool devfinger(int finger, const QString &userId, const QString &terminalEntry, OperatorInterface &op);
    // The enrol button in network mode: BusyFlag while it runs, ViewFPFlag afterwards.
    bool EnrolOnTerminal(int finger, const QString &userId, const QString &terminalEntry, OperatorInterface &op);

private:
    enum class Press { Taken, TimedOut, Stopped };
    Press takePress(const QString &prompt, bool liftFirst, std::uint8_t *templ, int pictureIndex);
    void showRefusal(const char *key, const char *defaultText);
    bool restoreOnTerminal(qint64 id);

    ScannerLibraries &m_scanners;
    EnrolmentClock &m_clock;
    EnrolmentPageView &m_view;
    TEnrolmentFlags &m_flags;
    FingerScannerLibrary *m_library = nullptr; // the one in use while the scanner is open
    bool m_linkFinger = false;
    bool m_fingermode = false; // the second library is in use
    bool m_enrolling = false;
    std::vector<std::uint8_t> m_image;
};
