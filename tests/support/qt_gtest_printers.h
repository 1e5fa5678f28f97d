/*
 * GoogleTest calls these overloads when it prints a value of an assertion that failed. It finds
 * them by the type of the argument, so they stand in the global namespace beside the Qt classes.
 */
#pragma once
// Readable failure messages for Qt values in GoogleTest assertions (only where the test uses Qt).
#if __has_include(<QString>)
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}
// Hex keeps zeros and unprintable bytes visible: the two bytes of "A" and a line feed print as
// bytes(41 0a).
inline void PrintTo(const QByteArray &value, std::ostream *os)
{
    *os << "bytes(" << value.toHex(' ').toStdString() << ')';
}
inline void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[' << value.join(", ").toStdString() << ']';
}
inline void PrintTo(const QDate &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODate).toStdString();
}
inline void PrintTo(const QDateTime &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODate).toStdString();
}
#endif
