/*
 * Makes and checks the password text kept in OPInfo. Hashing and checking both go through Derive,
 * and the text carries its own iteration count and salt, so a check repeats the derivation from
 * what was stored. A value without the prefix is compared in its scrambled form instead. An empty
 * result from Derive or HashOperatorPassword stands for failure, and SetOperatorPassword then
 * leaves the row untouched.
 */
#include "core/db/operatorpassword.h"

#include "core/db/datamodule.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
const QString Prefix = QStringLiteral("$pbkdf2-sha256$");
// Applies to new hashes; a check takes the count from the stored text, so raising this keeps
// existing hashes valid.
constexpr int Iterations = 120000;
constexpr int SaltBytes = 16;
// A check demands exactly this length, so another value would turn away hashes already stored.
constexpr int HashBytes = 32;

QByteArray Derive(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(HashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()), iterations,
                          EVP_sha256(), HashBytes, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}
} // namespace

QString HashOperatorPassword(const QString &password)
{
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1)
        return {};
    const QByteArray hash = Derive(password.toUtf8(), salt, Iterations);
    if (hash.isEmpty())
        return {};
    return Prefix + QString::number(Iterations) + '$' + QString::fromLatin1(salt.toBase64()) + '$'
           + QString::fromLatin1(hash.toBase64());
}

bool IsHashedOperatorPassword(const QString &stored)
{
    return stored.startsWith(Prefix);
}

PasswordCheck CheckOperatorPassword(const QString &stored, const QString &typed)
{
    if (!IsHashedOperatorPassword(stored))
        return stored == ScrambleText(typed, OperatorPasswordKey) ? PasswordCheck::RightLegacy : PasswordCheck::Wrong;
    // What follows the prefix reads "120000$salt$hash". Base64 contains no "$", so a well-formed
    // value splits into exactly three parts.
    const QStringList parts = stored.mid(Prefix.size()).split('$');
    if (parts.size() != 3)
        return PasswordCheck::Wrong;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[2].toLatin1());
    if (!ok || iterations < 1 || salt.isEmpty() || expected.size() != HashBytes)
        return PasswordCheck::Wrong;
    const QByteArray actual = Derive(typed.toUtf8(), salt, iterations);
    // The length test comes first because a failed derivation is empty. CRYPTO_memcmp then takes
    // the same time wherever the bytes differ.
    if (actual.size() != HashBytes || CRYPTO_memcmp(actual.constData(), expected.constData(), HashBytes) != 0)
        return PasswordCheck::Wrong;
    return PasswordCheck::Right;
}

QString InitialOperatorPassword()
{
    const QString stored = AttIni().readString(QStringLiteral("System"), QStringLiteral("InitialOperatorPassword"));
    return stored.isEmpty() ? DefaultInitialOperatorPassword : UnscrambleText(stored, OperatorPasswordKey);
}

bool SetOperatorPassword(int operatorId, const QString &password)
{
    const QString hash = HashOperatorPassword(password);
    if (hash.isEmpty() || !DM)
        return false;
    TQuery q(DM);
    q.setSql(QStringLiteral("update OPInfo set OPPwd=:pwd where OPID=:id"));
    q.setParam(QStringLiteral("pwd"), hash);
    q.setParam(QStringLiteral("id"), operatorId);
    // An id without a row updates nothing and so counts as failure.
    return q.execSql() && q.rowsAffected() == 1;
}
