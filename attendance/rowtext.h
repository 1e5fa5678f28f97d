#pragma once
#include <QString>
#include <QStringView>

// A text of a result row in one machine word. A month's run holds hundreds of thousands of rows of a
// few dozen texts each, most of them shared (the department, the day, the slot's times) or empty; a
// QString spends three words on each. This keeps a reference to the same characters as the QString it
// was made from, with the length beside the pointer, and gives a QString sharing them back. Texts that
// do not fit (fixed literals, very long texts) are kept in a QString of their own.
class TRowText
{
public:
    TRowText() noexcept = default;
    TRowText(const QString &text); // NOLINT: stands in for a QString member
    TRowText(const TRowText &other);
    TRowText(TRowText &&other) noexcept : m_raw(other.m_raw) { other.m_raw = 0; }
    TRowText &operator=(const TRowText &other);
    TRowText &operator=(TRowText &&other) noexcept;
    TRowText &operator=(const QString &text) { return *this = TRowText(text); }
    ~TRowText() { release(); }

    operator QString() const { return str(); } // NOLINT: reads as the QString it stands for
    QString str() const;
    // The characters themselves, without a reference: valid while this text is unchanged.
    QStringView view() const noexcept;

    operator QStringView() const noexcept { return view(); } // NOLINT: for the readers of characters

    void clear() noexcept { release(); }
    TRowText &operator+=(QStringView more)
    {
        QString joined = str();
        joined += more;
        return *this = joined;
    }
    void truncate(qsizetype n)
    {
        if (n < size())
            *this = left(n);
    }

    bool isNull() const noexcept { return m_raw == 0; }
    bool isEmpty() const noexcept { return view().isEmpty(); }
    qsizetype size() const noexcept { return view().size(); }
    QString left(qsizetype n) const { return view().left(n).toString(); }
    QString mid(qsizetype from, qsizetype n = -1) const { return view().mid(from, n).toString(); }
    QString right(qsizetype n) const { return view().right(n).toString(); }
    bool startsWith(QStringView text) const noexcept { return view().startsWith(text); }
    bool endsWith(QStringView text) const noexcept { return view().endsWith(text); }
    QString trimmed() const { return view().trimmed().toString(); }
    double toDouble(bool *ok = nullptr) const { return view().toDouble(ok); }
    int toInt(bool *ok = nullptr) const { return view().toInt(ok); }

private:
    void release() noexcept;
    quintptr m_raw = 0; // see rowtext.cpp
};

inline bool operator==(const TRowText &a, const TRowText &b) noexcept
{
    return a.view() == b.view();
}
inline bool operator!=(const TRowText &a, const TRowText &b) noexcept
{
    return !(a == b);
}
inline bool operator==(const TRowText &a, const QString &b) noexcept
{
    return a.view() == QStringView(b);
}
inline bool operator!=(const TRowText &a, const QString &b) noexcept
{
    return !(a == b);
}
inline bool operator==(const QString &a, const TRowText &b) noexcept
{
    return b == a;
}
inline bool operator!=(const QString &a, const TRowText &b) noexcept
{
    return !(b == a);
}
inline bool operator==(const TRowText &a, QLatin1String b) noexcept
{
    return a.view() == b;
}
inline bool operator!=(const TRowText &a, QLatin1String b) noexcept
{
    return !(a == b);
}
