/*
 * Takes an employee's fingerprint, either as two presses on a USB scanner or by asking a network
 * terminal for it, and leaves both presses in the shared template buffers, with the flags that
 * tell the editor about them. For the scanner, opening comes first and picks the library that the
 * press loop and the matching use until closing clears it. One running flag drives the loops, so
 * clearing it ends a scanner enrolment. On a terminal the employee is deleted, enrolled, deleted
 * again and then restored from the database. The new templates are not written to the database
 * here.
 */
#include "management/enrolment/fingerenrolment.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/settings.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/persontransfer.h"
#include "devicecomm/resultpayload.h"
#include "management/enrolment/enrolledtemplates.h"
#include "management/enrolment/enrolmentclock.h"
#include "management/enrolment/enrolmentterminals.h"
#include "management/enrolment/templatecache.h"
#include "platform/fingerscanner.h"

#include <cstring>
#include <stdexcept>

namespace {

// Where an online enrolment's template lies in its result record.
constexpr int EnrolTemplateOffset = 20;

QString Msg(const char *key, const char *defaultText)
{
    return MessageText(key, defaultText);
}

// QImage only refers to the buffer it is given, so copy() is needed: the next poll overwrites
// m_image while the page still shows this picture. The line length is passed because the rows
// follow each other without padding.
QImage PressPicture(const std::vector<std::uint8_t> &image)
{
    return QImage(image.data(), ScannerImageWidth, ScannerImageHeight, ScannerImageWidth, QImage::Format_Grayscale8).copy();
}

} // namespace

// The scanners, clock, view and flags are held by reference and must outlive this object. The
// image buffer is allocated once and reused by every poll.
FingerprintEnrolment::FingerprintEnrolment(ScannerLibraries &scanners, EnrolmentClock &clock, EnrolmentPageView &view,
                                           TEnrolmentFlags &flags)
    : m_scanners(scanners), m_clock(clock), m_view(view), m_flags(flags), m_image(ScannerImageBytes)
{
}

// Clears the old state first, so a failed open leaves no library from an earlier one in m_library.
// The second library is asked only when the first is missing or finds no device.
bool FingerprintEnrolment::OpenScanner()
{
    m_linkFinger = false;
    m_fingermode = false;
    m_library = nullptr;
    if (FingerScannerLibrary *first = m_scanners.library(ScannerVariant::First); first && first->FindDevice() > 0) {
        m_library = first;
    } else if (FingerScannerLibrary *second = m_scanners.library(ScannerVariant::Second); second && second->FindDevice() > 0) {
        m_library = second;
        m_fingermode = true;
    }
    m_linkFinger = m_library != nullptr;
    // A device that was found can still refuse to open. That counts as no scanner, so after this
    // function m_linkFinger is true only with an opened m_library.
    if (!m_linkFinger || m_library->OpenDevice(0) == -1) {
        m_linkFinger = false;
        m_library = nullptr;
        m_view.ShowStatus(Msg("Msg93", "指纹仪未连接！"), InfoColour::Red);
        return false;
    }
    if (FingerScannerLibrary *first = m_scanners.library(ScannerVariant::First))
        first->OpenLED(0);
    m_view.ShowStatus(Msg("Msg92", "指纹仪连接正常"), InfoColour::Blue);
    // LoadTemplateCache sets LoadedFP, so later opens, including those of PollScanner, skip the
    // loading.
    if (BaseSet.Enable1N && !BaseSet.LoadedFP)
        LoadTemplateCache([this](const QString &text) { m_view.ShowMainStatus(text); });
    return true;
}

// May be called when no scanner is open: m_linkFinger is then false and the device calls are
// skipped. The result is true either way.
bool FingerprintEnrolment::CloseScanner()
{
    if (m_linkFinger)
        if (FingerScannerLibrary *first = m_scanners.library(ScannerVariant::First)) {
            first->CloseLED(0);
            first->CloseDevice(0);
        }
    m_linkFinger = false;
    m_library = nullptr;
    return true;
}

// Must not run during an enrolment, because CloseScanner sets m_library to null while takePress
// still reads through it. After a failed open there is nothing left to close.
bool FingerprintEnrolment::PollScanner()
{
    if (!OpenScanner())
        return false;
    CloseScanner();
    return true;
}

// Polls the scanner until an image gives a template, the time runs out or StopEnrolling clears
// m_enrolling. The caller must have set m_enrolling and opened m_library, and templ needs room for
// ScannerTemplateBytes. With liftFirst an image counts only after a poll without one, so a finger
// left lying from the first press is not taken as the second.
FingerprintEnrolment::Press FingerprintEnrolment::takePress(const QString &prompt, bool liftFirst, std::uint8_t *templ,
                                                            int pictureIndex)
{
    const qint64 start = m_clock.NowMs();
    bool lifted = !liftFirst;
    while (m_enrolling) {
        m_clock.Delay(PollStepMs);
        // A stop that arrives during the wait ends the press here, before the countdown is drawn
        // again.
        if (!m_enrolling)
            break;
        // The countdown shows whole seconds: after 3400 ms it is 10 - 3 = 7s. The start is taken
        // anew in each call, so the second press gets its own full time.
        const qint64 elapsed = m_clock.NowMs() - start;
        m_view.ShowInstruction(prompt + QString::number(PressTimeoutMs / 1000 - elapsed / 1000) + QLatin1Char('s'),
                               InfoColour::Blue);
        if (elapsed > PressTimeoutMs)
            return Press::TimedOut;
        if (!m_library->GetImage(0, m_image.data())) {
            lifted = true; // the finger must leave the scanner between the presses
            continue;
        }
        if (!lifted)
            continue;
        // A result other than 0 means that no template came out of this image. Polling goes on,
        // and the time already used still counts.
        if (m_library->Process(m_image.data(), templ) == 0) {
            m_view.ShowPress(pictureIndex, PressPicture(m_image));
            return Press::Taken;
        }
    }
    return Press::Stopped;
}

// The pause keeps the refusal readable, because the next round of EnrollFingerprint replaces it
// with the press prompt at once.
void FingerprintEnrolment::showRefusal(const char *key, const char *defaultText)
{
    m_view.ShowInstruction(Msg(key, defaultText), InfoColour::Red);
    m_clock.Delay(RetryPauseMs);
}

// Repeats the pair of presses until one passes every check; a refusal starts again with the first
// press. The shared buffers and flags are written only after the last check, so a refused, timed
// out or stopped pair leaves the finger's earlier templates as they were.
EnrolResult FingerprintEnrolment::EnrollFingerprint(int finger, const QString &userId)
{
    if (!m_linkFinger || !m_library || (finger != 0 && finger != 1))
        return EnrolResult::NoScanner;
    m_enrolling = true;
    m_view.SetEnrolling(true);
    std::uint8_t first[ScannerTemplateBytes], second[ScannerTemplateBytes];
    const QString pressPrompt = Msg("Msg94", "请按手指...");
    const QString againPrompt = Msg("Msg150", "请再按手指...");

    while (m_enrolling) {
        m_view.ShowPress(0, {});
        m_view.ShowPress(1, {});
        m_view.ShowInstruction(pressPrompt, InfoColour::Blue);
        std::memset(first, 0, sizeof first);
        std::memset(second, 0, sizeof second);

        Press press = takePress(pressPrompt, false, first, 0);
        if (press == Press::Taken) {
            m_view.ShowInstruction(againPrompt, InfoColour::Blue);
            press = takePress(againPrompt, true, second, 1);
        }
        if (press == Press::TimedOut) {
            m_enrolling = false;
            m_view.SetEnrolling(false);
            m_view.ShowInstruction(Msg("Msg149", "登记超时！"), InfoColour::Red);
            return EnrolResult::TimedOut;
        }
        if (press == Press::Stopped)
            break;

        // Match gives 0 when two templates are of the same finger. A non-zero result is therefore
        // the refusal here, while 0 is the refusal in the check against the other finger below.
        if (m_library->Match(first, second) != 0) {
            showRefusal("Msg151", "两次手指比对失败，需要重新登记！");
            continue;
        }
        // Without a loaded cache, or with an empty one, this check is skipped and the pair can
        // still be enrolled.
        if (BaseSet.Enable1N && BaseSet.LoadedFP && TemplateCache.count > 0) {
            const int hit = m_library->MatchN(second, TemplateCache.slot(0), TemplateCache.count);
            // The hit is a slot number and must be checked against the count before it indexes
            // ids. Finding the employee's own stored finger is no duplicate: for a hit of 42 the
            // pair is refused only if ids.at(42) is another employee.
            if (hit >= 0 && hit < TemplateCache.count && TemplateCache.ids.at(hit) != userId) {
                showRefusal("Msg152", "指纹重复，需要重新登记！");
                continue;
            }
        }
        // The other finger of this enrolment must be another finger.
        const std::uint8_t *other = finger == 0 ? m_flags.templates.press(1, 0) : m_flags.templates.press(0, 1);
        if (m_library->Match(first, other) == 0) {
            showRefusal("Msg152", "指纹重复，需要重新登记！");
            continue;
        }

        m_view.SetFingerTicked(finger, true);
        std::memcpy(m_flags.templates.press(finger, 0), first, ScannerTemplateBytes);
        std::memcpy(m_flags.templates.press(finger, 1), second, ScannerTemplateBytes);
        (finger == 0 ? m_flags.enro1 : m_flags.enro2) = true;
        m_view.ShowInstruction(Msg("Msg95", "登记成功！"), InfoColour::Blue);
        m_enrolling = false;
        m_view.SetEnrolling(false);
        m_flags.enro = true;
        return EnrolResult::Enrolled;
    }
    m_view.SetEnrolling(false);
    return EnrolResult::Stopped;
}

// ViewFPFlag is set whatever the enrolment gave, but not when the scanner failed to open.
EnrolResult FingerprintEnrolment::EnrolOnScanner(int finger, const QString &userId)
{
    if (!OpenScanner())
        return EnrolResult::NoScanner;
    const EnrolResult result = EnrollFingerprint(finger, userId);
    m_flags.ViewFPFlag = true;
    CloseScanner();
    return result;
}

QStringList FingerprintEnrolment::EnterNetworkMode()
{
    const QStringList entries =
        OnlineTerminalEntries([](const QString &type) { return ModelSupports(type, ModelFeature::NetworkFingerEnrolment); });
    if (!entries.isEmpty())
        m_view.ShowStatus(Msg("Msg92", "指纹仪连接正常"), InfoColour::Blue);
    return entries;
}

bool FingerprintEnrolment::devfinger(int finger, const QString &userId, const QString &terminalEntry, OperatorInterface &op)
{
    auto say = [this](const QString &text, InfoColour colour) {
        m_view.ShowInstruction(text, colour);
        m_view.AppendLog(text);
    };
    // The step reached is put in front of an exception's text, so a failure while connecting is
    // shown as "3-->" and the reason.
    int step = 1;
    bool enrolled = false;
    try {
        if (finger != 1 && finger != 2)
            return false;
        QString type;
        if (!LoadEntryTerminal(terminalEntry, &type))
            return false;
        // The terminal calls take the id as a number, so an id such as "12a" ends here, before the
        // terminal is touched.
        bool numeric = false;
        const qint64 id = userId.toLongLong(&numeric);
        if (!numeric)
            return false;

        step = 2;
        // A terminal that keeps one template per user has no place for a second finger, so this is
        // refused before connecting.
        if (finger == 2 && ModelSupports(type, ModelFeature::OneTemplatePerUser)) {
            say(Msg("Msg99", "该机型无此功能"), InfoColour::Red);
            return false;
        }

        step = 3;
        if (!ConnectCurrentDevice(DeviceSession())) {
            say(Msg("Msg42", "连接不到机器"), InfoColour::Red);
            return false;
        }
        DeleteDevicePerson(DeviceSession(), id);
        say(Msg("Msg94", "请按手指..."), InfoColour::Blue);

        step = 5;
        const std::optional<TOnlineEnrolment> enrolment = EnrollOnline(DeviceSession(), finger, id);
        if (!enrolment) {
            say(QStringLiteral("Error"), InfoColour::Red);
        } else {
            const QByteArray &payload = enrolment->fingerprintPayload;
            const ResultPayload result(payload.constData(), static_cast<int>(payload.size()));
            // The terminal counts fingers from 1 and the buffers from 0, so finger 2 goes to
            // press(1, 0) and press(1, 1).
            const int f = finger - 1;
            const QByteArray firstPress = result.bytes(EnrolTemplateOffset, TEnrolledTemplates::StoredPressBytes);
            // The second press follows the first directly, so it starts at 20 plus
            // StoredPressBytes.
            const QByteArray secondPress =
                result.bytes(EnrolTemplateOffset + TEnrolledTemplates::StoredPressBytes, TEnrolledTemplates::StoredPressBytes);
            // The buffers are zeroed first because a press from the terminal may be shorter than a
            // buffer, and the tail would otherwise keep bytes of an earlier enrolment.
            std::memset(m_flags.templates.press(f, 0), 0, ScannerTemplateBytes);
            std::memset(m_flags.templates.press(f, 1), 0, ScannerTemplateBytes);
            std::copy(firstPress.begin(), firstPress.end(), m_flags.templates.press(f, 0));
            std::copy(secondPress.begin(), secondPress.end(), m_flags.templates.press(f, 1));
            m_view.SetFingerTicked(f, true);
            (f == 0 ? m_flags.enro1 : m_flags.enro2) = true;
            m_flags.enro = true;
            say(Msg("Msg95", "登记成功!"), InfoColour::Blue);
            enrolled = true;
        }

        // The enrolment left the employee on the terminal with the new template only: he goes, and
        // one who has a right on this terminal comes back with what the database holds of him.
        DeleteDevicePerson(DeviceSession(), id);
        // Runs whether or not a template arrived. Its result is not used: a failed upload is
        // written to the log and does not change what devfinger returns.
        restoreOnTerminal(id);
        ResetCurrentDevice(DeviceSession());
    } catch (const std::exception &e) {
        op.Inform(MsgBoxCaption, QString::number(step) + QStringLiteral("-->") + QString::fromLocal8Bit(e.what()));
    }
    return enrolled;
}

// Works on the device session that devfinger has connected. The person record goes up before the
// templates, and the first failed upload ends the work.
bool FingerprintEnrolment::restoreOnTerminal(qint64 id)
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select * from V_UserClient where Userid=:u and ClientNumber=:c"));
    q.setParam(QStringLiteral("u"), QString::number(id));
    q.setParam(QStringLiteral("c"), DeviceSession().clientNumber.toInt());
    if (!q.open() || q.isEmpty())
        return false; // no right on this terminal: he stays off it
    const TPersonInput p = PersonInputFromRow(DeviceSession(), q, id);
    if (!WritePersonRecords(DeviceSession(), BuildPersonRecord(DeviceSession(), p), 1)) {
        m_view.AppendLog(QString::number(id) + MessageText("Msg121", " 上传人员资料失败"));
        return false;
    }
    // A terminal that works with cards only takes no templates, so the person record completes the
    // restoration.
    if (ModelSupports(DeviceSession().terminal.MType, ModelFeature::CardOnly))
        return true;
    for (int n = 1; n <= TemplatesPerPerson(DeviceSession()); ++n)
        if (!UploadUserTemplate(DeviceSession(), n, id)) {
            m_view.AppendLog(QString::number(id) + FormatText(MessageText("Msg35", " 上传指纹 %d 失败"), {QString::number(n)}));
            return false;
        }
    return true;
}

// devfinger turns a std::exception into a message and returns normally, so BusyFlag and the page's
// enrolling state are reset after such a failure too.
bool FingerprintEnrolment::EnrolOnTerminal(int finger, const QString &userId, const QString &terminalEntry, OperatorInterface &op)
{
    m_view.SetEnrolling(true);
    BusyFlag = true;
    const bool enrolled = devfinger(finger, userId, terminalEntry, op);
    BusyFlag = false;
    m_view.SetEnrolling(false);
    m_flags.ViewFPFlag = true;
    return enrolled;
}
