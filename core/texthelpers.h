#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// 32 lower-case hex digits of the MD5 digest of the text's UTF-8 bytes.
QString Md5Hex(const QString &text);

// The text in the code page, cut to at most maxBytes on a character boundary: a double-byte character
// that would not fit whole is left out, never split.
QByteArray EncodeWithin(const QString &text, int codePage, qsizetype maxBytes);

// Conversions of terminal and USB-disk texts; every one stops at the sizes the terminal records allow.
// UTF-16 characters (up to the first zero or the 64th) to the code page, at most 2 x maxChars bytes.
QByteArray WideToCodePage(const char16_t *chars, int maxChars, int codePage);
// Code-page bytes into buffer[0..n]; the first n + 1 characters are zeroed first. Returns the characters
// written including the terminating zero, 0 when the text does not fit.
int CodePageToWide(const QByteArray &bytes, int codePage, char16_t *buffer, int n);
// At most 511 characters in, at most 1,024 bytes out, up to the first zero.
QByteArray CodePageToUtf8(int codePage, const QByteArray &bytes);
QByteArray Utf8ToCodePage(int codePage, const QByteArray &bytes);

// Binary digits of value, most significant first, padded with "0" on the left to `digits` (never cut).
QString IntToBin(std::int64_t value, int digits);

// A file filter of the language files in their "description|patterns|description|patterns" form, in
// Qt's "description (patterns);;..." form (patterns separated by ";" become blanks). A filter without
// "|" is already Qt's and comes back as it is.
QString QtFileFilter(const QString &filter);
