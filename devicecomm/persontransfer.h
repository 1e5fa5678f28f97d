#pragma once
// Employees (the terminal calls them persons) and their templates between the database and the
// terminal being worked on: backup, restore, upload, deletion, template transfer, online enrolment and
// the door-access settings. Each routine logs with the caller's label and returns whether it got
// through.
#include "devicecomm/resultpayload.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TDeviceSession;

// One selected row of the personnel grid, by the display texts of its columns (dates "yyyy-MM-dd").
// The operations on selected employees take them in selection order.
struct TSelectedEmployee
{
    QString uid64, Cardnum, Name, Pwd, MgFlag, UserFlag, admingroupid, accessfrom, accessto;
};

// What a person record for the terminal is built from.
struct TPersonInput
{
    qint64 id = 0;
    QString password, card, name, userFlag, adminGroup;
    int powerflag = 0;
    bool administrator = false;
    bool hasTemplate = false; // UserFinger holds a template of his
    std::optional<QDate> accessFrom, accessTo;
};

class TQuery;
// The person of the employee query's current row (Pwd, Cardnum, Name, PowerFlag, UserFlag, admingroupid,
// MgFlag and, for scheduling terminals, accessfrom and accessto) under the given id.
TPersonInput PersonInputFromRow(TDeviceSession &session, TQuery &row, qint64 id);

// Record sizes: the ordinary person record and the one of scheduling terminals.
inline constexpr int PersonRecordSize = 300;
inline constexpr int SchedulingRecordSize = 76;

bool SchedulingTerminal(TDeviceSession &session);
// The terminal numbers verification modes its own way.
bool RemappedModeTerminal(TDeviceSession &session);
// Terminal finger number and UserFinger.Fingerid of the caller's template number n (1-based).
int TerminalFingerNumber(TDeviceSession &session, int n);
int TemplateFingerId(TDeviceSession &session, int n);
int TemplatesPerPerson(TDeviceSession &session);
// How many bytes of a stored template of storedSize the terminal takes; false when the model
// takes no template of that size.
bool TemplateUploadSize(const QString &mType, int storedSize, int &sendSize);

// The record of the current terminal's kind (300 or 76 bytes) for one employee.
QByteArray BuildPersonRecord(TDeviceSession &session, const TPersonInput &person);

// The dispatcher's stores of one person of a list into TDM.MemUser. False when the payload is not of
// the store's layout (the 332-byte record of version-4 terminals with their 28-byte keys, the 64-byte
// one of terminals with 7-byte card numbers): nothing is read from it, and the session's unreadPersonLength says its
// length.
bool StoreDevicePerson(TDeviceSession &session, const ResultPayload &record);
bool StoreDeviceSchedulingPerson(TDeviceSession &session, const ResultPayload &record);

bool BackupDeviceUsers(TDeviceSession &session, const QString &label, int withTemplates);
bool RestoreDeviceUsers(TDeviceSession &session, const QString &label, int withTemplates);
bool UploadUsers(TDeviceSession &session, const QString &label, int withTemplates, const QList<TSelectedEmployee> &employees);
bool WritePersonRecords(TDeviceSession &session, const QByteArray &records, int count);
bool DeleteDevicePerson(TDeviceSession &session, qint64 id);
bool DeleteUsersFromDevice(TDeviceSession &session, const QString &label, const QList<TSelectedEmployee> &employees);
bool DownloadUserTemplates(TDeviceSession &session, const QString &label, const QList<TSelectedEmployee> &employees);
// 0 no answer, 1 stored, 6 the terminal answered without a template.
int DownloadUserTemplate(TDeviceSession &session, int n, qint64 id);
bool UploadUserTemplate(TDeviceSession &session, int n, qint64 id);
// What an online enrolment brought: the whole fingerprint payload (15,380 bytes) or the face template.
struct TOnlineEnrolment
{
    QByteArray fingerprintPayload;
    QByteArray faceTemplate;
};
// The enrolment, when a template arrived.
std::optional<TOnlineEnrolment> EnrollOnline(TDeviceSession &session, int finger, qint64 id);
bool UploadAccessSettings(TDeviceSession &session, const QString &label);
