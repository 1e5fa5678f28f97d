/*
 * Builds the addresses and JSON bodies sent to the cloud service and interprets what comes back.
 * The functions keep no state: the login body goes out first, and the token from its reply is then
 * passed to BatchBody with each set of items. Replies go through ParseReply, then
 * IsSuccessfulReply, which relies on JsonValueText to treat strings and numbers alike.
 */
#include "migration/cloudapi.h"

#include "platform/codepage.h"

#include <QJsonDocument>
#include <cmath>

QString CloudBaseAddress(const QString &host, int regionIndex)
{
    static const char *const regions[] = {"us", "us", "ap", "eu"};
    // An index outside 0 to 3, such as -1, falls back to "us". The closing slash lets callers
    // append a relative path directly.
    const char *region = regionIndex >= 0 && regionIndex < 4 ? regions[regionIndex] : regions[0];
    return QStringLiteral("https://") + host + QStringLiteral("/standard/") + QLatin1String(region) + QLatin1Char('/');
}

QByteArray LoginBody(const QString &companyCode, const QString &password)
{
    // A JSON object writes its members in name order, which is the order the service expects here.
    QJsonObject body;
    body.insert(QStringLiteral("company_code"), companyCode);
    body.insert(QStringLiteral("password"), password);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray BatchBody(const QJsonArray &items, const QString &token)
{
    QJsonObject body;
    body.insert(QStringLiteral("data"), items);
    body.insert(QStringLiteral("token"), token);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString MimeBase64(const QByteArray &bytes)
{
    const QByteArray plain = bytes.toBase64();
    QByteArray out;
    out.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype at = 0; at < plain.size(); at += 76) {
        const QByteArray line = plain.mid(at, 76);
        out += line;
        // Only a full line gets a break, even when it is the last: 57 bytes give 76 characters
        // plus CR LF, while 58 bytes give 76, CR LF, then 4 with no break.
        if (line.size() == 76)
            out += "\r\n";
    }
    return QString::fromLatin1(out);
}

QString PlainBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QJsonObject> ParseReply(const QByteArray &body)
{
    if (!IsValidUtf8(body))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString JsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The bound lies just under the qint64 maximum, keeping the cast defined. So 5.0 becomes
        // "5", while 0.5 and 1e19 take the branch below.
        if (std::trunc(number) == number && std::abs(number) < 9.2e18)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: return {};
    }
}

bool IsSuccessfulReply(const QJsonObject &reply)
{
    // A missing "code" yields empty text and therefore counts as failure.
    return JsonValueText(reply.value(QStringLiteral("code"))) == QLatin1String("0");
}
