/*
 * Keeps a terminal's photo list, the downloaded files and the gauge in step. ReadInfo fills the
 * list, and the downloads and deletes then work on its rows, so it has to run first. The key in a
 * row names both the terminal's picture and its file in AttPic. The signals tell the view to read
 * the rows or the gauge again.
 */
#include "management/photos/comparephotos.h"

#include "core/db/datamodule.h"
#include "core/messagepump.h"
#include "devicecomm/devicestate.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>

QString AttPicFolder()
{
    return AppDir() + QStringLiteral("AttPic/");
}

TComparePhotos::TComparePhotos(OperatorInterface &op, const QString &label, QObject *parent)
    : QObject(parent), m_op(op), m_label(label)
{
}

void TComparePhotos::setGauge(int position, int maximum)
{
    m_photos.gPB_1 = position;
    m_gaugeMaximum = maximum;
    emit gaugeChanged(position, maximum);
}

QString TComparePhotos::UserName(TDM &dm, const TPhotoHead &row) const
{
    if (row.g_usercode == 0)
        return {};
    TQuery q(&dm);
    q.setSql(QStringLiteral("select Name from Userinfo where Userid=:Userid"));
    // The number becomes plain decimal text, which fits the id rule of no leading 0: 1024 is
    // looked up as "1024".
    q.setParam(QStringLiteral("Userid"), QString::number(row.g_usercode));
    if (!q.open() || q.isEmpty())
        return {};
    return q.fieldByName(QStringLiteral("Name")).asString();
}

bool TComparePhotos::Saved(const TPhotoHead &row) const
{
    return QFile::exists(PhotoPath(row));
}

QString TComparePhotos::PhotoPath(const TPhotoHead &row) const
{
    // The key is made of hexadecimal digits only, as the dispatcher names the file.
    return AttPicFolder() + row.g_filename + QStringLiteral(".jpg");
}

void TComparePhotos::ReadInfo()
{
    m_photos.kbmtbl1.clear();
    emit rowsChanged();
    const std::optional<int> count = GetDevicePictureCount(DeviceSession(), m_label);
    // A failed count and a count of 0 both skip the heads and leave the list cleared above.
    if (count && *count != 0) {
        setGauge(0, *count);
        GetDevicePictureHeads(DeviceSession(), m_label, m_photos);
        // The heads call works on m_photos directly, so whatever position it left in gPB_1 is
        // announced here.
        emit gaugeChanged(m_photos.gPB_1, m_gaugeMaximum);
    }
    emit rowsChanged();
}

void TComparePhotos::ReadSelected(const QList<int> &selectedRows)
{
    if (rows().isEmpty())
        return;
    QDir().mkpath(AttPicFolder());
    setGauge(0, static_cast<int>(selectedRows.size()) - 1);
    for (int position = 0; position < selectedRows.size(); ++position) {
        const int r = selectedRows[position];
        ProcessMessages();
        // Checked after the messages ran, since a handler may have shortened the list meanwhile.
        if (r < 0 || r >= rows().size())
            continue;
        GetDevicePicture(DeviceSession(), rows()[r].g_filename);
        setGauge(position, m_gaugeMaximum);
    }
    emit rowsChanged(); // the Saved column
}

void TComparePhotos::DeleteSelected(int currentRow)
{
    if (currentRow < 0 || currentRow >= rows().size())
        return;
    const TPhotoHead row = rows()[currentRow];
    // The terminal goes first: if it refuses, the local file and the row both stay.
    if (!DeleteDevicePicture(DeviceSession(), row.g_filename))
        return;
    QFile::remove(PhotoPath(row));
    m_photos.kbmtbl1.removeAt(currentRow);
    emit rowsChanged();
}

void TComparePhotos::DeleteAll(const QString &caption, const QString &question)
{
    if (!m_op.AskSure(caption, question).confirmed)
        return;
    if (!DeleteDevicePicture(DeviceSession(), DeleteAllComparePhotosKey))
        return;
    // The photos of this list only: AttPic also holds other terminals' and the other dialog's photos.
    for (const TPhotoHead &row : rows())
        QFile::remove(PhotoPath(row));
    // Cleared only after the loop, which takes the file paths from these rows.
    m_photos.kbmtbl1.clear();
    emit rowsChanged();
}

QString TComparePhotos::img6load(int currentRow) const
{
    if (currentRow < 0 || currentRow >= rows().size())
        return {};
    const QString path = PhotoPath(rows()[currentRow]);
    return QFile::exists(path) ? path : QString();
}
