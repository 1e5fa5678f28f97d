#pragma once
// The temperature-screening records of a terminal attached by USB and their photos ("测温记录管理"),
// without a window: the record list, the photo download into AttPic, the deletes. The dialog wires
// its buttons to the methods here and shows rows(), the gauge and img6load(). Requests and replies
// go through a frame exchange: the USB tunnel of the device layer in the program, a simulated
// terminal in the tests.
#include "core/operatorinterface.h"
#include "management/photos/temperaturephotoframes.h"

#include <QObject>
#include <QStringList>
#include <functional>

// One request and its reply. reply is the caller's reply buffer: on success it holds the reply that
// arrived (at most replyCapacity bytes); on failure it holds what arrived, or is left as it was.
class TerminalFrameExchange
{
public:
    virtual ~TerminalFrameExchange() = default;
    virtual bool Exchange(const QByteArray &request, int replyCapacity, QByteArray &reply) = 0;
};

// The exchange with a terminal attached by USB (UsbTerminalExchange of the device layer).
class UsbFrameExchange : public TerminalFrameExchange
{
public:
    bool Exchange(const QByteArray &request, int replyCapacity, QByteArray &reply) override;
};

// The record list's row (kbmtbl1).
struct TTemperatureRecordRow
{
    QString id;           // 16 hexadecimal digits, the list's key
    QDateTime g_datetime; // the terminal's wall clock (UTC carrier)
    double g_temp = 0;    // degrees Celsius
    int g_type = 0;
    int g_masktype = 0;
};

// C_type: record type codes by the combo box's index (all, normal, abnormal temperature).
int RecordTypeCode(int index);
// The combo box's items (language file Frmphotomang2/"C_type.Items.Text").
QStringList RecordTypeItems();
// Column texts: the temperature (in Fahrenheit with one decimal when fahrenheit is set), the record
// type (10 normal, 20 abnormal) and the mask (0 none, 1 worn, 2 not detected); others as numbers.
QString TemperatureText(double celsius, bool fahrenheit);
QString RecordTypeText(int type);
QString MaskText(int mask);

class TTemperaturePhotos : public QObject
{
    Q_OBJECT
public:
    // Reply buffer of one exchange.
    static constexpr int ReplyBufferSize = 51221;
    // Resends of one request that failed while the reply buffer held an answer.
    static constexpr int MaxResends = 3;
    // One photo is never joined beyond this size.
    static constexpr int MaxPhotoBytes = 16 * 1024 * 1024;

    // photoFolder: AttPic of the program folder, ending with "/".
    TTemperaturePhotos(OperatorInterface &op, TerminalFrameExchange &exchange, const QString &photoFolder,
                       QObject *parent = nullptr);

    qint64 deviceid = 0; // the terminal's machine number, set by the opener
    int C_type = 0;      // the record type chosen

    const QList<TTemperatureRecordRow> &rows() const { return m_rows; }
    int gaugePosition() const { return m_gaugePosition; }
    int gaugeMaximum() const { return m_gaugeMaximum; }

    // "Get image information": the records of the chosen type, in pages of 50. Ends silently when an
    // exchange fails after its resends or a reply is not the one asked for.
    void ReadInfo();
    // The count request of the chosen type; false when the exchange failed or the reply is not a count.
    bool TAttPicData(int &count, qint64 machineNumber);
    // One page of heads into the list; false when the reply holds no whole page. A record already
    // listed is not listed again.
    bool DealWithAttPic(const QByteArray &reply);

    // "Get selected images": the photos of the rows, packet by packet, saved as AttPic/<id>_<HHmmss>.jpg.
    // The first failure ends the command without saving the photo it was fetching.
    void ReadSelected(const QList<int> &selectedRows);
    // Deletes records on the terminal by key (18 hexadecimal digits).
    bool DELETEATTPIC(const QString &key18);
    // "Delete selected images": the current row only. "Msg26" when the terminal refuses.
    void DeleteSelected(int currentRow);
    // "Delete all images" after the operator's confirmation: every record on the terminal, and of the
    // local photos those of the listed rows (other terminals' photos in AttPic stay). "Msg26" on failure.
    void DeleteAll(const QString &caption, const QString &question);

    // The photo file of a row, and the picture to show for the current row (empty: none).
    QString PhotoPath(const TTemperatureRecordRow &row) const;
    QString img6load(int currentRow) const;

signals:
    void rowsChanged();
    void gaugeChanged(int position, int maximum);

private:
    // One exchange; a failure while the reply buffer holds an answer is resent up to MaxResends
    // times with the flag PictureResent (build makes the request for a flag).
    bool exchangeWithResends(std::uint8_t flag, const std::function<QByteArray(std::uint8_t flag)> &build);
    std::uint32_t terminalId() const;
    void setGauge(int position, int maximum);
    void tellDeleteFailed();

    OperatorInterface &m_op;
    TerminalFrameExchange &m_exchange;
    QString m_folder;
    QByteArray m_recBuff; // the reply buffer; it keeps the last answer across exchanges
    QList<TTemperatureRecordRow> m_rows;
    int m_gaugePosition = 0, m_gaugeMaximum = 0;
};
