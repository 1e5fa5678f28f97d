/*
 * Answers the requests of the HTTPS server through answer(), which splits the path, logs the call
 * and then picks the reply: a scripted one first, otherwise one judged by the account given to
 * setAccount. Tests read the log back through calls().
 */
#include "tools/cloud_service.h"

#include <QJsonObject>

CloudService::CloudService(const TestCertificates &certificates, QObject *parent) : QObject(parent), m_server(certificates)
{
    m_server.setHandler([this](const HttpsTestServer::Request &request) { return answer(request); });
}

QString CloudService::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.port());
}

void CloudService::setAccount(const QString &companyCode, const QString &password, const QString &token)
{
    m_company = companyCode;
    m_password = password;
    m_token = token;
}

QList<CloudService::Call> CloudService::calls(const QByteArray &endpoint) const
{
    QList<Call> out;
    for (const Call &call : m_calls)
        if (call.endpoint == endpoint)
            out << call;
    return out;
}

HttpsTestServer::Reply CloudService::answer(const HttpsTestServer::Request &request)
{
    // "/standard/<region>/<endpoint>"
    const QList<QByteArray> parts = request.target.split('?').value(0).split('/');
    // "/standard/us/department/add?x=1" gives region "us" and endpoint "department/add". value()
    // and mid() return empties for a path that is too short.
    Call call;
    call.region = parts.value(2);
    call.endpoint = parts.mid(3).join('/');
    call.headers = request.headers;
    call.body = request.body;
    call.json = QJsonDocument::fromJson(request.body);
    // Logged before any check, so refused requests appear in calls() too.
    m_calls << call;
    if (parts.value(1) != "standard" || request.method != "POST")
        return {404, "not found"};
    auto script = m_scripts.find(call.endpoint);
    // Each scripted reply serves one request, whatever its login or token; once the queue is
    // empty, the regular answers return.
    if (script != m_scripts.end() && !script->isEmpty())
        return script->dequeue();

    const QJsonObject body = call.json.object();
    if (call.endpoint == "login/check") {
        if (body.value("company_code").toString() == m_company && body.value("password").toString() == m_password)
            return {
                200,
                QJsonDocument(QJsonObject{{"code", 0}, {"data", QJsonObject{{"token", m_token}}}}).toJson(QJsonDocument::Compact),
                "application/json"};
        return {200, R"({"code":1,"msg":"wrong company code or password"})", "application/json"};
    }
    if (body.value("token").toString() != m_token || !body.value("data").isArray())
        return {200, R"({"code":401,"msg":"not logged in"})", "application/json"};
    // Uploads report success with the text "0", the login with the number 0.
    return {200, R"({"code":"0","msg":"ok"})", "application/json"};
}
