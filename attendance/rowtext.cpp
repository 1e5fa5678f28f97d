#include "attendance/rowtext.h"

// The word holds one of:
//   0                     a null text;
//   1                     an empty text that is not null;
//   odd                   the address of a QString of its own, plus one;
//   even                  the address of the QString's shared characters in the low 48 bits (where
//                         every address of a process lies), and their count in the high 16 bits.
namespace {

using Characters = QTypedArrayData<char16_t>;
constexpr int LengthShift = 48;
constexpr quintptr AddressMask = (quintptr(1) << LengthShift) - 1;

Characters *SharedOf(quintptr raw) noexcept
{
    return reinterpret_cast<Characters *>(raw & AddressMask);
}

qsizetype LengthOf(quintptr raw) noexcept
{
    return qsizetype(raw >> LengthShift);
}

char16_t *StartOf(Characters *d) noexcept
{
    return Characters::dataStart(d, alignof(Characters::AlignmentDummy));
}

bool OwnsQString(quintptr raw) noexcept
{
    return raw > 1 && (raw & 1);
}

const QString &OwnQString(quintptr raw) noexcept
{
    return *reinterpret_cast<const QString *>(raw - 1);
}

} // namespace

TRowText::TRowText(const QString &text)
{
    if (text.isNull())
        return;
    if (text.isEmpty()) {
        m_raw = 1;
        return;
    }
    // The characters' block is only looked at here; this text takes one reference of its own to it.
    QString::DataPointer &shared = const_cast<QString &>(text).data_ptr();
    const auto address = reinterpret_cast<quintptr>(shared.d_ptr());
    if (address != 0 && (address & 1) == 0 && (address & ~AddressMask) == 0 && shared.freeSpaceAtBegin() == 0
        && shared.size < (qsizetype(1) << (64 - LengthShift))) {
        m_raw = address | (quintptr(shared.size) << LengthShift);
        shared.d_ptr()->ref();
        return;
    }
    m_raw = reinterpret_cast<quintptr>(new QString(text)) + 1;
}

TRowText::TRowText(const TRowText &other) : m_raw(other.m_raw)
{
    if (OwnsQString(m_raw))
        m_raw = reinterpret_cast<quintptr>(new QString(OwnQString(other.m_raw))) + 1;
    else if (m_raw > 1)
        SharedOf(m_raw)->ref();
}

TRowText &TRowText::operator=(const TRowText &other)
{
    if (this != &other) {
        TRowText copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TRowText &TRowText::operator=(TRowText &&other) noexcept
{
    if (this != &other) {
        release();
        m_raw = other.m_raw;
        other.m_raw = 0;
    }
    return *this;
}

void TRowText::release() noexcept
{
    if (OwnsQString(m_raw)) {
        delete reinterpret_cast<QString *>(m_raw - 1);
    } else if (m_raw > 1) {
        // Handed back to a QString, which lets the characters go with the last reference.
        Characters *d = SharedOf(m_raw);
        QString::DataPointer last(d, StartOf(d), LengthOf(m_raw));
    }
    m_raw = 0;
}

QString TRowText::str() const
{
    if (m_raw == 0)
        return {};
    if (m_raw == 1)
        return QStringLiteral("");
    if (OwnsQString(m_raw))
        return OwnQString(m_raw);
    Characters *d = SharedOf(m_raw);
    d->ref();
    return QString(QString::DataPointer(d, StartOf(d), LengthOf(m_raw)));
}

QStringView TRowText::view() const noexcept
{
    if (m_raw == 0)
        return {};
    if (m_raw == 1)
        return QStringView(u"");
    if (OwnsQString(m_raw))
        return QStringView(OwnQString(m_raw));
    Characters *d = SharedOf(m_raw);
    return QStringView(StartOf(d), LengthOf(m_raw));
}
