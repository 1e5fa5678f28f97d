#pragma once
#include <QString>

// Operator passwords are stored as salted PBKDF2-HMAC-SHA256 hashes. A stored value that begins with
// "$pbkdf2-sha256$" is a hash; the older scrambled values consist of capital letters only, so the two
// never meet.
QString HashOperatorPassword(const QString &password);
bool IsHashedOperatorPassword(const QString &stored);

enum class PasswordCheck {
    Wrong,
    Right,
    RightLegacy, // right, but stored in the older scrambled form: store a hash in its place now
};
PasswordCheck CheckOperatorPassword(const QString &stored, const QString &typed);

// Stores an operator's password as a hash (after a login that accepted the older form, and on the
// password pages). False when the row could not be written.
bool SetOperatorPassword(int operatorId, const QString &password);

// The password every new operator gets, the first one of a new database too: [System]
// InitialOperatorPassword of Att.ini, scrambled with the operator-password key, or
// DefaultInitialOperatorPassword when the installation sets none.
inline const QString DefaultInitialOperatorPassword = QStringLiteral("917364");
QString InitialOperatorPassword();
