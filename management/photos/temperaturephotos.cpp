/*
 * Keeps a list of the temperature records a terminal holds and fetches or deletes their photos
 * through a frame exchange. ReadInfo asks for the count, then reads the heads page by page into
 * m_rows; ReadSelected and DeleteSelected take indexes into that list, so it has to be filled
 * first. Page and packet requests go through exchangeWithResends, while count and delete requests
 * are sent once. The replies share m_recBuff, so each is parsed before the next request goes out.
 * Progress and list changes leave as signals.
 */
#include "management/photos/temperaturephotos.h"

#include "core/language.h"
#include "core/messagepump.h"
#include "devicecomm/recorddownload.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

bool UsbFrameExchange::Exchange(const QByteArray &request, int replyCapacity, QByteArray &reply)
{
    return UsbTerminalExchange(request, static_cast<int>(request.size()), replyCapacity, reply);
}

// The codes belong to combo box positions, so the order of RecordTypeItems has to match. An index
// outside 1 and 2, such as -1 for no choice, gives 0.
int RecordTypeCode(int index)
{
    switch (index) {
    case 1: return 10;
    case 2: return 20;
    default: return 0;
    }
}

QStringList RecordTypeItems()
{
    // Either line ending splits the text, and empty parts are dropped, so a trailing line break
    // adds no item.
    return TranslateText(QStringLiteral("Frmphotomang2"), QStringLiteral("C_type.Items.Text"),
                         QStringLiteral("All Records\r\nNormal Temperature\r\nAbnormal Temperature"))
        .split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
}

// 36.5 gives 97.7 in Fahrenheit (36.5 * 1.8 + 32). Celsius is written without trailing zeros, so
// 37.0 shows as 37.
QString TemperatureText(double celsius, bool fahrenheit)
{
    return fahrenheit ? QString::asprintf("%.1f", celsius * 1.8 + 32) : QString::number(celsius);
}

QString RecordTypeText(int type)
{
    switch (type) {
    case 10: return TranslateText(QStringLiteral("Resource"), QStringLiteral("RecordType1"), QString::fromUtf8("正常"));
    case 20: return TranslateText(QStringLiteral("Resource"), QStringLiteral("RecordType2"), QString::fromUtf8("异常"));
    default: return QString::number(type);
    }
}

QString MaskText(int mask)
{
    switch (mask) {
    case 0: return TranslateText(QStringLiteral("Resource"), QStringLiteral("MaskType1"), QString::fromUtf8("没戴"));
    case 1: return TranslateText(QStringLiteral("Resource"), QStringLiteral("MaskType2"), QString::fromUtf8("戴了"));
    case 2: return TranslateText(QStringLiteral("Resource"), QStringLiteral("MaskType3"), QString::fromUtf8("没检测"));
    default: return QString::number(mask);
    }
}

TTemperaturePhotos::TTemperaturePhotos(OperatorInterface &op, TerminalFrameExchange &exchange, const QString &photoFolder,
                                       QObject *parent)
    : QObject(parent), m_op(op), m_exchange(exchange), m_folder(photoFolder.endsWith('/') ? photoFolder : photoFolder + '/')
{
}

std::uint32_t TTemperaturePhotos::terminalId() const
{
    // Machine numbers are four bytes on every terminal frame.
    return static_cast<std::uint32_t>(deviceid & 0xFFFFFFFF);
}

void TTemperaturePhotos::setGauge(int position, int maximum)
{
    // Stored before the signal, as ReadInfo adds each page to the last position and ReadSelected
    // reuses the maximum.
    m_gaugePosition = position;
    m_gaugeMaximum = maximum;
    emit gaugeChanged(position, maximum);
}

// The first try carries the caller's flag, later ones PictureResent. With MaxResends at 3 a
// request goes out at most four times. On success the caller reads the reply from m_recBuff.
bool TTemperaturePhotos::exchangeWithResends(std::uint8_t flag, const std::function<QByteArray(std::uint8_t)> &build)
{
    QByteArray request = build(flag);
    for (int resends = 0;; ++resends) {
        const bool ok = m_exchange.Exchange(request, ReplyBufferSize, m_recBuff);
        if (m_recBuff.size() > ReplyBufferSize)
            m_recBuff.truncate(ReplyBufferSize);
        if (ok)
            return true;
        // Resent only when something came back: the buffer's command byte is set.
        if (resends >= MaxResends || m_recBuff.size() <= 5 || m_recBuff[5] == 0)
            return false;
        request = build(PictureResent);
    }
}

bool TTemperaturePhotos::TAttPicData(int &count, qint64 machineNumber)
{
    // Zeroed first, so the caller sees 0 and not an old value when the exchange or the parsing
    // fails.
    count = 0;
    const QByteArray request = PictureCountRequest(static_cast<std::uint32_t>(machineNumber & 0xFFFFFFFF),
                                                   static_cast<std::uint8_t>(RecordTypeCode(C_type)));
    if (!m_exchange.Exchange(request, ReplyBufferSize, m_recBuff))
        return false;
    const std::optional<int> n = PictureCountFromReply(m_recBuff.left(ReplyBufferSize));
    if (!n)
        return false;
    count = *n;
    return true;
}

bool TTemperaturePhotos::DealWithAttPic(const QByteArray &reply)
{
    // The whole reply is parsed before the list is touched, so a page cut short adds none of its
    // records.
    const auto heads = PictureHeadsFromReply(reply);
    if (!heads)
        return false;
    // Each head is compared with the list as it grows, so an id repeated within one page is
    // dropped too and its first row stays.
    for (const TTemperatureRecordHead &h : *heads) {
        const bool listed =
            std::any_of(m_rows.begin(), m_rows.end(), [&](const TTemperatureRecordRow &r) { return r.id == h.id; });
        if (!listed)
            m_rows.append({h.id, h.time, h.temperature, h.type, h.mask});
    }
    return true;
}

void TTemperaturePhotos::ReadInfo()
{
    m_rows.clear();
    setGauge(0, 0);
    int count = 0;
    // A failed count and a count of 0 end alike: the list is empty, the gauge stays at 0, and
    // rowsChanged lets the view drop its old rows.
    if (!TAttPicData(count, deviceid) || count == 0) {
        emit rowsChanged();
        return;
    }
    setGauge(0, count);
    // A partly filled last page counts as a page: 120 records make 2 + 1 = 3 pages of 50, 50 and
    // 20 heads, and the gauge moves to 50, 100 and 120.
    const int pages = count / PictureHeadsPerPage + (count % PictureHeadsPerPage ? 1 : 0);
    const auto type = static_cast<std::uint8_t>(RecordTypeCode(C_type));
    for (int p = 0; p < pages; ++p) {
        ProcessMessages();
        const auto asked = static_cast<std::uint8_t>(std::min(PictureHeadsPerPage, count - PictureHeadsPerPage * p));
        const bool ok = exchangeWithResends(p == 0 ? PictureFirst : PictureNext, [&](std::uint8_t flag) {
            return PictureHeadsRequest(terminalId(), flag, asked, type);
        });
        // The pages read before a failure stay listed, and the signal below still announces them.
        if (!ok || !DealWithAttPic(m_recBuff))
            break;
        setGauge(m_gaugePosition + asked, count);
    }
    emit rowsChanged();
}

void TTemperaturePhotos::ReadSelected(const QList<int> &selectedRows)
{
    if (m_rows.isEmpty())
        return;
    QDir().mkpath(m_folder);
    // The maximum is the last position, not the number of rows: three rows run from 0 to 2.
    setGauge(0, static_cast<int>(selectedRows.size()) - 1);
    for (int position = 0; position < selectedRows.size(); ++position) {
        const int r = selectedRows[position];
        if (r < 0 || r >= m_rows.size())
            continue;
        // A copy, so the key and the file name stay the same through the packet loop even if the
        // list changes during ProcessMessages.
        const TTemperatureRecordRow row = m_rows[r];
        const QString key = PictureRecordKey(row.id, row.g_type);
        QByteArray photo;
        for (bool first = true;; first = false) {
            ProcessMessages();
            const bool ok = exchangeWithResends(first ? PictureFirst : PictureNext,
                                                [&](std::uint8_t flag) { return PicturePacketRequest(terminalId(), flag, key); });
            const auto packet = ok ? PicturePacketFromReply(m_recBuff) : std::nullopt;
            // The size is tested before joining, so photo stays within MaxPhotoBytes.
            if (!packet || photo.size() + packet->data.size() > MaxPhotoBytes)
                return;
            photo += packet->data;
            if (packet->last)
                break;
        }
        // QSaveFile puts the file in place on commit, so a failed write leaves an earlier photo of
        // the same name as it was.
        QSaveFile file(PhotoPath(row));
        if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size() || !file.commit())
            return;
        setGauge(position, m_gaugeMaximum);
    }
}

bool TTemperaturePhotos::DELETEATTPIC(const QString &key18)
{
    return m_exchange.Exchange(PictureDeleteRequest(terminalId(), key18), ReplyBufferSize, m_recBuff)
           && IsPictureReply(m_recBuff.left(ReplyBufferSize), PictureDeleteCommand);
}

void TTemperaturePhotos::tellDeleteFailed()
{
    m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg26"), QString::fromUtf8("删除失败")),
                InfoPicture::Failure);
}

void TTemperaturePhotos::DeleteSelected(int currentRow)
{
    if (currentRow < 0 || currentRow >= m_rows.size())
        return;
    const TTemperatureRecordRow row = m_rows[currentRow];
    // The terminal goes first: when it refuses, both the file and the row stay.
    if (!DELETEATTPIC(PictureRecordKey(row.id, row.g_type))) {
        tellDeleteFailed();
        return;
    }
    QFile::remove(PhotoPath(row));
    m_rows.removeAt(currentRow);
    emit rowsChanged();
}

void TTemperaturePhotos::DeleteAll(const QString &caption, const QString &question)
{
    if (!m_op.AskSure(caption, question).confirmed)
        return;
    if (!DELETEATTPIC(DeleteAllPicturesKey)) {
        tellDeleteFailed();
        return;
    }
    // The photos of this list only: AttPic also holds other terminals' and the other dialog's photos.
    for (const TTemperatureRecordRow &row : m_rows)
        QFile::remove(PhotoPath(row));
    // Cleared after the files are removed, because their names are built from the rows.
    m_rows.clear();
    emit rowsChanged();
}

// Saving, showing and deleting share this name, so a change here loses touch with photos already
// saved. Id 00000000000000A1 at 08:05:09 gives 00000000000000A1_080509.jpg.
QString TTemperaturePhotos::PhotoPath(const TTemperatureRecordRow &row) const
{
    return m_folder + row.id + QLatin1Char('_') + row.g_datetime.toString(QStringLiteral("HHmmss")) + QStringLiteral(".jpg");
}

QString TTemperaturePhotos::img6load(int currentRow) const
{
    if (currentRow < 0 || currentRow >= m_rows.size())
        return {};
    const QString path = PhotoPath(m_rows[currentRow]);
    return QFile::exists(path) ? path : QString();
}
