#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The cloud service's protocol: the base address of a region, the request bodies, Base64 as the
// service reads it, and how a reply is judged.

// "https://<host>/standard/<region>/": region items 0 and 1 "us", 2 "ap", 3 "eu".
QString CloudBaseAddress(const QString &host, int regionIndex);

// Request bodies: UTF-8 JSON, compact, every value a string, control characters escaped.
QByteArray LoginBody(const QString &companyCode, const QString &password); // company_code, then password
QByteArray BatchBody(const QJsonArray &items, const QString &token);       // data and token

// Base64 of the bytes with a CR LF after every 76 characters, as names are sent.
QString MimeBase64(const QByteArray &bytes);
// Base64 without line breaks, as templates and photos are sent.
QString PlainBase64(const QByteArray &bytes);

// A reply body as the tool reads it: valid UTF-8 JSON holding an object; nullopt for anything else.
std::optional<QJsonObject> ParseReply(const QByteArray &body);
// A reply is successful when its member "code", taken as text, is "0" (the string "0" or the number 0).
bool IsSuccessfulReply(const QJsonObject &reply);
// A JSON value taken as text: strings as they are, whole numbers in decimal, null and missing empty.
QString JsonValueText(const QJsonValue &value);
