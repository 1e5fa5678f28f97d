/*
 * Checks stored operator passwords in two forms, salted hashes and the older scrambled text, and
 * that CheckOperatorPassword tells a match in one form from a match in the other.
 */
#include "core/db/operatorpassword.h"
#include "core/scrambler.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(OperatorPassword, HashesAndTheOlderScrambledForm)
{
    const QString hash = HashOperatorPassword(QStringLiteral("pässwort"));
    EXPECT_TRUE(IsHashedOperatorPassword(hash));
    EXPECT_NE(HashOperatorPassword(QStringLiteral("pässwort")), hash); // salted
    EXPECT_EQ(CheckOperatorPassword(hash, QStringLiteral("pässwort")), PasswordCheck::Right);
    EXPECT_EQ(CheckOperatorPassword(hash, QStringLiteral("passwort")), PasswordCheck::Wrong);
    // An empty password fails against the hash of another one, yet it can be hashed and matched
    // itself.
    EXPECT_EQ(CheckOperatorPassword(hash, QString()), PasswordCheck::Wrong);
    EXPECT_EQ(CheckOperatorPassword(HashOperatorPassword(QString()), QString()), PasswordCheck::Right);

    // Scrambled values are capital letters only, so they never look like a hash.
    for (const QString &clear : {QStringLiteral(""), QStringLiteral("$pbkdf2"), QStringLiteral("123456")}) {
        // Clear text that itself starts like a hash must still scramble to letters and be reported
        // as legacy.
        const QString scrambled = ScrambleText(clear, OperatorPasswordKey);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]*$")).match(scrambled).hasMatch());
        EXPECT_FALSE(IsHashedOperatorPassword(scrambled));
        EXPECT_EQ(CheckOperatorPassword(scrambled, clear), PasswordCheck::RightLegacy);
        EXPECT_EQ(CheckOperatorPassword(scrambled, clear + QLatin1Char('x')), PasswordCheck::Wrong);
    }
    // A damaged hash is never right.
    EXPECT_EQ(CheckOperatorPassword(QStringLiteral("$pbkdf2-sha256$0$$"), QString()), PasswordCheck::Wrong);
    // The password is the right one here; four characters missing from the end of the hash are
    // enough to refuse it.
    EXPECT_EQ(CheckOperatorPassword(hash.left(hash.size() - 4), QStringLiteral("pässwort")), PasswordCheck::Wrong);
}
