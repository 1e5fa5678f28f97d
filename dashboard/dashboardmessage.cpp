/*
 * Writes JSON objects as text in insertion order, which QJsonObject would not keep: each add
 * stores its value as finished JSON, and toJson joins the members.
 */
#include "dashboard/dashboardmessage.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// A JSON string literal with the escapes of the JSON writer.
QString Quoted(const QString &text)
{
    // QJsonDocument takes only an array or object as its root, so the text goes in as a
    // one-element array and the brackets are cut off: ["a"] leaves "a".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
} // namespace

DashboardMessage DashboardMessage::Command(const QString &cmd)
{
    DashboardMessage message;
    message.add(QStringLiteral("cmd"), cmd);
    return message;
}

DashboardMessage &DashboardMessage::add(const QString &key, const QString &text)
{
    m_members.push_back({key, Quoted(text)});
    return *this;
}

DashboardMessage &DashboardMessage::add(const QString &key, const DashboardMessage &object)
{
    // The nested object is written now, so members added to it later do not appear here.
    m_members.push_back({key, object.toJson()});
    return *this;
}

DashboardMessage &DashboardMessage::add(const QString &key, const std::vector<DashboardMessage> &list)
{
    QString json = QStringLiteral("[");
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            json += QLatin1Char(',');
        json += list[i].toJson();
    }
    m_members.push_back({key, json + QLatin1Char(']')});
    return *this;
}

QString DashboardMessage::toJson() const
{
    QString json = QStringLiteral("{");
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (i)
            json += QLatin1Char(',');
        // Only the key is quoted here: the value is already JSON.
        json += Quoted(m_members[i].key) + QLatin1Char(':') + m_members[i].json;
    }
    return json + QLatin1Char('}');
}
