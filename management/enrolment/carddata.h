#pragma once
// The employee data written onto a contactless card: one text of 1,120 upper-case hex digits in
// eight blocks (A number, B scrambled password with type, mode and fingers, C dates, D name codes,
// E name in UTF-8, F scrambled terminal password, G and H the two finger templates), and the
// program's own scramble of the password blocks, which the terminals reading the cards undo with the
// same constants.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// What a card carries of an employee.
struct TCardHolder
{
    QString userId;   // the employee number
    QString password; // up to six digits; empty for none
    bool administrator = false;
    int verifyMode = 0; // the editor's verification item: 0 alone, 1 card+finger, 2 password+finger, 3 card+password
    QDate birthDate;    // the birth-date picker's date; an invalid date is the picker's zero date
    QDateTime now;
    QString name;
    QString terminalPassword;
    QByteArray finger0, finger1; // the stored templates of fingers 0 and 1 (empty: none)
};

inline constexpr int CardDataDigits = 1120;
inline constexpr int CardTemplateBytes = 192; // of each finger template
using TEnbyte = std::array<std::uint8_t, 10>;

// The scramble key's input: the first ten bytes of the finger-0 template, zeros without one.
TEnbyte CardEnbyte(const QByteArray &finger0);

// Six hex digits scrambled with the key made from enbyte; six upper-case hex digits. An input that
// is not six hex digits gives an empty text.
QString Encryption(const QString &sixHexDigits, const TEnbyte &enbyte);

// The 1,120-digit card text of an employee.
QString CardDataLayout(const TCardHolder &holder);
