/*
 * Copies departments, employees, templates, photos and attendance records from a database opened
 * read-only to the cloud service. run() checks the credentials, opens the database, logs in for a
 * token and then hands each ticked entry of the Phases table to runPhase(). There PhaseSql selects
 * the rows, PhaseItem turns each into a JSON item or skips it, and upload() posts the items with
 * the token. The base address and token are members set by run(), so post() and upload() depend on
 * it having got that far. Cancelling works through m_runFlag, which is looked at before each row.
 */
#include "migration/migrationrun.h"

#include "core/db/dbvalues.h"
#include "core/datehelpers.h"
#include "migration/cloudapi.h"
#include "migration/readonlydatabase.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

Q_LOGGING_CATEGORY(lcMigration, "stlx.migration")

// One phase of the run: its path on the service, its texts and how its rows travel.
struct MigrationRun::Phase
{
    MigrationPhase kind;
    const char *path;
    // Each key and text pair is a language file key and the UTF-8 default used with it; "%d" in a
    // done text is replaced by the number of items sent.
    const char *beginKey, *beginText;
    const char *doneKey, *doneText;
    const char *noneKey, *noneText;
    const char *cancelText;  // msg6 in this phase
    const char *failedText;  // msg7 when the request failed
    const char *refusedText; // msg7 when the reply was not successful
    bool batched;            // 20 rows to a request; otherwise one
};

namespace {
const QString Section = QStringLiteral("FrmCirrolift");
constexpr int BatchSize = 20;
// The service answers with a few members; anything larger is no answer of it.
constexpr qint64 ReplyBytes = 1024 * 1024;
constexpr int FingerprintBytes = 338;
constexpr int MaxPhotoBytes = 65536;

// The order of this table is the order of the run: departments go before the employees that name
// them, and employees before the templates, photos and records that carry their workno.
const MigrationRun::Phase Phases[] = {
    {MigrationPhase::Departments, "department/add", "msg5", "导入部门...", "msg8", "部门导入完成，部门数：%d", "msg9", "没有部门",
     "取消导入！", "导入失败！", "导入失败！", true},
    {MigrationPhase::Employees, "employee/add", "msg10", "导入人员...", "msg11", "人员导入完成，人员数：%d", "msg12", "没有人员",
     "取消导入", "导入失败", "导入失败", true},
    {MigrationPhase::Templates, "employee/add_template", "msg13", "导入模板...", "msg14", "模板导入完成，模板数：%d", "msg15",
     "没有模板", "取消导入", "导入模板失败", "导入模板失败", false},
    {MigrationPhase::Photos, "employee/add_photo", "msg16", "导入照片...", "msg17", "照片导入完成，照片数：%d", "msg18",
     "没有照片", "取消导入", "导入照片失败", "导入照片失败！", false},
    {MigrationPhase::Records, "record/add", "msg19", "导入记录...", "msg20", "记录导入完成，记录数：%d", "msg21", "没有记录",
     "取消导入", "导入记录失败", "导入记录失败！", true},
};

// The statements of each phase. PostgreSQL hands its times over as text, so that no time passes
// through this computer's zone; SQLite stores them as that text already.
QString PhaseSql(MigrationPhase phase, DbKind kind)
{
    const bool server = kind == DbKind::PostgreSQL;
    switch (phase) {
    case MigrationPhase::Departments: return QStringLiteral("select * from dept order by deptid");
    case MigrationPhase::Employees:
        // The left join keeps employees without a matching department; their deptname is then
        // NULL. The alias on to_char matters because PhaseItem reads the column by the name
        // employdate.
        return QStringLiteral("select a.userid,a.usercode,a.name,a.deptid,a.duty,%1,a.cardnum,a.telephone,a.pwd,b.deptname "
                              "from userinfo a LEFT JOIN dept b ON a.deptid = b.deptid order by a.userid")
            .arg(server ? QStringLiteral("to_char(a.employdate, 'YYYY-MM-DD') as employdate") : QStringLiteral("a.employdate"));
    case MigrationPhase::Templates:
        return QStringLiteral("select * from userfinger where (fingerid<11) or (fingerid=13) order by userid,fingerid");
    case MigrationPhase::Photos: return QStringLiteral("select userid,picture from userinfo order by userid");
    case MigrationPhase::Records:
        return server
                   ? QStringLiteral("select userid,to_char(checktime, 'YYYY-MM-DD HH24:MI:SS') as checktime,checktype,worktype "
                                    "from checkinout where checktime between :rq1 and :rq2 order by userid")
                   : QStringLiteral("select * from checkinout where checktime between :rq1 and :rq2 order by userid");
    }
    return {};
}

QString Text(const QSqlQuery &row, const char *column)
{
    return DbText(row.value(QLatin1String(column)));
}

// A stored date or date-time as "yyyy-MM-dd" (or with " HH:mm:ss"), read from its text without any
// time zone; empty for NULL, the zero date and text that is no date.
QString StoredTime(const QSqlQuery &row, const char *column, bool withTime)
{
    // Anchored at the start only, so whatever follows the seconds is dropped:
    // "2024-03-05T08:30:00.123" becomes "2024-03-05 08:30:00".
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{2}:\\d{2}:\\d{2}))?"));
    const QRegularExpressionMatch m = form.match(Text(row, column).trimmed());
    if (!m.hasMatch())
        return {};
    // The pattern checks digits only; this conversion rejects impossible dates such as 2024-02-30.
    const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date == ZeroDate())
        return {};
    if (!withTime)
        return m.captured(1);
    // A value stored as a bare date gets midnight, so "2024-03-05" becomes "2024-03-05 00:00:00".
    return m.captured(1) + QLatin1Char(' ') + (m.captured(2).isEmpty() ? QStringLiteral("00:00:00") : m.captured(2));
}

QString Name(const QSqlQuery &row, const char *column)
{
    return MimeBase64(Text(row, column).toUtf8());
}

// The item a row becomes; nullopt when the row is skipped.
std::optional<QJsonObject> PhaseItem(MigrationPhase phase, const QSqlQuery &row)
{
    // Only templates and photos can be skipped. A department, employee or record always becomes an
    // item, even if some of its fields are empty.
    switch (phase) {
    case MigrationPhase::Departments: return QJsonObject{{"name", Name(row, "deptname")}};
    case MigrationPhase::Employees:
        return QJsonObject{{"name", Name(row, "name")},
                           {"workno", Text(row, "userid")},
                           {"dept_name", Name(row, "deptname")},
                           {"position", Name(row, "duty")},
                           {"email", QString()},
                           {"tel", Text(row, "telephone")},
                           {"passd", Text(row, "pwd")},
                           {"cardid", Text(row, "cardnum")},
                           {"entry_date", StoredTime(row, "employdate", false)}};
    case MigrationPhase::Templates: {
        const QByteArray bytes = row.value(QStringLiteral("fptemplate")).toByteArray();
        const int finger = row.value(QStringLiteral("fingerid")).toInt();
        // Together with the phase's query this makes 10 and 13 the face numbers, both sent as
        // temp_id "20" with type "2". Finger 3 goes out as temp_id "3" with type "1".
        const bool face = finger >= 10;
        // A fingerprint template is exactly 338 bytes; a face template is sent whatever its size.
        if (bytes.isEmpty() || (!face && bytes.size() != FingerprintBytes))
            return std::nullopt;
        return QJsonObject{{"workno", Text(row, "userid")},
                           {"temp_id", face ? QStringLiteral("20") : QString::number(finger)},
                           {"temp_type", face ? QStringLiteral("2") : QStringLiteral("1")},
                           {"template", PlainBase64(bytes)}};
    }
    case MigrationPhase::Photos: {
        const QByteArray bytes = row.value(QStringLiteral("picture")).toByteArray();
        // A NULL picture arrives as an empty array and is skipped too. Exactly 65536 bytes still
        // passes.
        if (bytes.isEmpty() || bytes.size() > MaxPhotoBytes)
            return std::nullopt;
        return QJsonObject{{"workno", Text(row, "userid")}, {"pic", PlainBase64(bytes)}};
    }
    case MigrationPhase::Records:
        return QJsonObject{{"checktime", StoredTime(row, "checktime", true)},
                           {"workno", Text(row, "userid")},
                           {"checktype", Text(row, "checktype")},
                           {"worktype", Text(row, "worktype")}};
    }
    return std::nullopt;
}
} // namespace

MigrationRun::MigrationRun(MigrationSettings settings, MigrationView &view, MigrationOptions options)
    : m_settings(std::move(settings)), m_view(view), m_options(std::move(options))
{
}

QString MigrationRun::text(const QString &key, const QString &defaultText) const
{
    return ReadLanguageString(m_settings.language(), Section, key, defaultText);
}

// Sends one request and returns its outcome. The path is appended to m_baseAddress as it is, so it
// must not begin with a slash. A new client is made for each call, and the SSL configuration from
// the options replaces its default only when one was given.
HttpsResponse MigrationRun::post(const QString &path, const QByteArray &body)
{
    HttpsClient client;
    if (m_options.ssl)
        client.setSslConfiguration(*m_options.ssl);
    HttpsRequest request;
    request.url = QUrl(m_baseAddress + path);
    request.method = "POST";
    request.body = body;
    request.timeoutMs = m_options.requestTimeoutMs;
    request.maxBytes = ReplyBytes;
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "text/html, */*"},
                       {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    return client.send(request);
}

MigrationRun::End MigrationRun::run(const MigrationRequest &request)
{
    // This return and the one for an unopened database come before runStarted(), so the view is
    // told nothing and the caller has only the returned value to go by.
    if (request.companyCode.isEmpty() || request.password.isEmpty())
        return End::MissingCredentials;
    ReadOnlyDatabase db;
    QString error;
    if (!db.open(m_settings.connectionString, &error)) {
        qCWarning(lcMigration) << "database not opened:" << error;
        return End::DatabaseUnavailable;
    }
    m_running = true;
    // Set before the login rather than after it: a Cancel (or a closing window) during the login's
    // request then counts at the first row instead of being lost.
    m_runFlag = true;
    m_view.runStarted();
    // Clears m_running on every way out from here on, including the early returns, so that no
    // return path has to remember it.
    struct Running
    {
        bool &flag;
        ~Running() { flag = false; }
    } running{m_running};
    m_baseAddress = CloudBaseAddress(m_settings.serviceHost, request.region);

    // The login has one immediate second attempt; nothing else is ever sent twice.
    const QByteArray login = LoginBody(request.companyCode, request.password);
    HttpsResponse answer = post(QStringLiteral("login/check"), login);
    // Only a request that failed to complete is repeated; a reply that refuses the login is not.
    if (!answer.ok)
        answer = post(QStringLiteral("login/check"), login);
    if (!answer.ok) {
        m_view.logLine(text(QStringLiteral("msg3"), QStringLiteral("登录服务器失败！")));
        return End::LoginFailed;
    }
    const std::optional<QJsonObject> reply = ParseReply(answer.body);
    // The tests run left to right, so the reply is dereferenced only once it is known to exist.
    // "data" must be an object because the token is read from it below.
    if (!reply || !IsSuccessfulReply(*reply) || !reply->value(QStringLiteral("data")).isObject()) {
        m_view.logLine(text(QStringLiteral("msg4"), QStringLiteral("登录失败，可能是公司编号或设备通讯密码错误！")));
        return End::LoginRefused;
    }
    m_token = JsonValueText(reply->value(QStringLiteral("data")).toObject().value(QStringLiteral("token")));

    for (const Phase &phase : Phases) {
        // Asked when the phase's turn comes, not once at the start, so the answer at that moment
        // decides.
        if (!m_view.phaseTicked(phase.kind))
            continue;
        const End end = runPhase(phase, db);
        // A phase without rows counts as completed and lets the next one run. Failure or
        // cancelling ends the whole run, but batches the service has already accepted are not
        // taken back.
        if (end != End::Completed)
            return end;
    }
    return End::Completed;
}

MigrationRun::End MigrationRun::runPhase(const Phase &phase, ReadOnlyDatabase &db)
{
    const QString sql = PhaseSql(phase.kind, db.kind());
    const QDate today = m_options.today.isValid() ? m_options.today : QDate::currentDate();
    // The records of the 61 days before today and of today: from midnight 61 days ago up to and
    // including midnight at the start of tomorrow, bound as full times since SQLite compares text.
    const QString from = today.addDays(-61).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    // With today at 2024-03-10 the range is "2024-01-09 00:00:00" to "2024-03-11 00:00:00".
    // Comparing as text works because this format sorts in time order.
    const QString to = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    // Forward-only has to be set before the query is executed; it spares the driver from keeping
    // rows already passed, and means rows can only be read in sequence. The two bounds are bound
    // for records alone, as the other statements have no placeholders.
    auto prepared = [&](QSqlQuery &q, const QString &text) {
        q.setForwardOnly(true);
        if (!q.prepare(text))
            return false;
        if (phase.kind == MigrationPhase::Records) {
            q.bindValue(QStringLiteral(":rq1"), from);
            q.bindValue(QStringLiteral(":rq2"), to);
        }
        return q.exec();
    };
    QSqlQuery count(db.database());
    QSqlQuery rows(db.database());
    // Counting wraps the very statement that is read, so both share the same filter and bound
    // values. The count includes rows that PhaseItem will later skip.
    if (!prepared(count, QStringLiteral("select count(*) from (") + sql + QStringLiteral(") q")) || !prepared(rows, sql)) {
        // When the count fails the row query is never run, so its error would be empty; hence the
        // count's error is looked at first.
        const QSqlError failure = count.lastError().isValid() ? count.lastError() : rows.lastError();
        m_view.logLine(FormatText(text(QStringLiteral("QueryFailed"), QStringLiteral("读取数据库失败：%s")), {failure.text()}));
        return End::UploadFailed;
    }
    const int maximum = count.next() ? count.value(0).toInt() : 0;
    count.finish();
    // This already moves to the first row, which is why the loop below is a do-while: calling
    // next() at its top would lose that row.
    if (!rows.next()) {
        m_view.logLine(text(QLatin1String(phase.noneKey), QString::fromUtf8(phase.noneText)));
        return End::Completed;
    }
    m_view.logLine(text(QLatin1String(phase.beginKey), QString::fromUtf8(phase.beginText)));
    m_view.setProgress(0, maximum);

    QJsonArray items;
    int read = 0, skipped = 0;
    do {
        // Gives a pending Cancel its chance to be handled just before the flag is tested. The flag
        // stays cleared, so a Cancel that arrives after a phase's last check stops the next phase
        // at its first row.
        m_view.processMessages();
        if (!m_runFlag) {
            // Items gathered for the current batch are not sent.
            m_view.logLine(text(QStringLiteral("msg6"), QString::fromUtf8(phase.cancelText)));
            return End::Cancelled;
        }
        ++read;
        const std::optional<QJsonObject> item = PhaseItem(phase.kind, rows);
        if (!item) {
            ++skipped;
        } else {
            items.append(*item);
            // Skipped rows do not fill a batch. For a batched phase, 45 items go out as 20 and 20
            // here and the last 5 after the loop; an unbatched phase sends an array of one item
            // each time.
            if (!phase.batched || items.size() == BatchSize) {
                if (!upload(phase, items))
                    return End::UploadFailed;
                items = QJsonArray();
            }
        }
        // Skipped rows advance the progress too. The maximum grows with the rows read in case
        // there are more than were counted, or the count gave 0.
        m_view.setProgress(read, std::max(maximum, read));
    } while (rows.next());
    if (!items.isEmpty() && !upload(phase, items))
        return End::UploadFailed;

    // At least one row was read here, so equality means that every row was skipped, and the "none"
    // text is logged instead of a total of 0. With 10 read and 3 skipped the total is 7.
    if (skipped == read)
        m_view.logLine(text(QLatin1String(phase.noneKey), QString::fromUtf8(phase.noneText)));
    else
        m_view.logLine(
            FormatText(text(QLatin1String(phase.doneKey), QString::fromUtf8(phase.doneText)), {QString::number(read - skipped)}));
    return End::Completed;
}

// Posts one array of items and returns false after logging why, at which the phase stops. Both
// failures use the key msg7, so their separate texts differ only where the language file does not
// supply that key.
bool MigrationRun::upload(const Phase &phase, const QJsonArray &items)
{
    const HttpsResponse answer = post(QLatin1String(phase.path), BatchBody(items, m_token));
    if (!answer.ok) {
        m_view.logLine(text(QStringLiteral("msg7"), QString::fromUtf8(phase.failedText)));
        return false;
    }
    const std::optional<QJsonObject> reply = ParseReply(answer.body);
    if (!reply || !IsSuccessfulReply(*reply)) {
        m_view.logLine(text(QStringLiteral("msg7"), QString::fromUtf8(phase.refusedText)));
        return false;
    }
    return true;
}
