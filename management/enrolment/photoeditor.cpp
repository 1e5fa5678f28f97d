/*
 * Holds the picture being edited and its selection, and turns them into the JPEG that the editor
 * receives. Loading sets the picture and its file, a selection is fitted inside it, cropping
 * replaces the picture in memory, and saving accepts it only at the required width. Both dialogs
 * feed this same path: their pictures are written to a temporary file and loaded from there, so
 * restoring can read them again until the dialog is closed.
 */
#include "management/enrolment/photoeditor.h"

#include "core/language.h"
#include "devicecomm/devicestate.h"
#include "management/enrolment/enrolmentfiles.h"
#include "management/enrolment/faceenrolment.h"
#include "platform/camera.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>

namespace {

constexpr double InchesPerMetre = 1.0 / 0.0254;

// The format is named explicitly, so it does not depend on the extension of the path.
bool WriteJpeg(const QImage &image, const QString &path)
{
    QImageWriter writer(path, "jpeg");
    return writer.write(image);
}

QString PictureFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

int HeightFor(int width)
{
    return static_cast<int>(std::lround(width * PhotoEditor::SelectionAspectRatio));
}
// Rounds down so that HeightFor of the result never exceeds the given height: 300 gives 214, and
// 214 gives 300 again.
int WidthFor(int height)
{
    return static_cast<int>(std::floor(height / PhotoEditor::SelectionAspectRatio));
}

} // namespace

// The members change only after the file was read, so a failed load keeps the old picture and
// selection. The automatic transform applies the orientation stored in the file.
bool PhotoEditor::Load(const QString &file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull())
        return false;
    m_picFile = file;
    m_picture = std::move(picture);
    m_selection.reset();
    return true;
}

bool PhotoEditor::Restore()
{
    return !m_picFile.isEmpty() && Load(m_picFile);
}

// Every change of the selection passes through here, which keeps the ratio and the bounds. In a
// picture of 400 x 300, a drag 300 wide would need a height of 420, so it shrinks to 214 x 300. If
// it started at x = 250, it moves left to 186.
void PhotoEditor::placeSelection(QRect wanted)
{
    const QRect bounds = m_picture.rect();
    // A drag to the left or upwards gives a negative size, which is turned round first.
    wanted = wanted.normalized();
    int width = std::min(wanted.width(), bounds.width());
    if (width < 1 || m_picture.isNull()) {
        m_selection.reset();
        return;
    }
    int height = HeightFor(width);
    if (height > bounds.height()) {
        width = WidthFor(bounds.height());
        height = HeightFor(width);
    }
    if (width < 1 || height < 1) {
        m_selection.reset();
        return;
    }
    // Moved back inside the picture where it would stick out.
    const int left = std::clamp(wanted.left(), 0, bounds.width() - width);
    // The size was limited to the picture above, so the upper bounds are not below 0, as
    // std::clamp requires.
    const int top = std::clamp(wanted.top(), 0, bounds.height() - height);
    m_selection = QRect(left, top, width, height);
}

void PhotoEditor::Select(const QRect &dragged)
{
    placeSelection(dragged);
}

void PhotoEditor::MoveSelection(const QPoint &delta)
{
    if (m_selection)
        placeSelection(m_selection->translated(delta));
}

void PhotoEditor::ResizeSelection(int width)
{
    if (m_selection)
        placeSelection(QRect(m_selection->topLeft(), QSize(width, HeightFor(width))));
}

// Only the picture in memory changes. m_picFile still names the uncropped file, so Restore can
// undo the crop.
bool PhotoEditor::Crop(OperatorInterface &op)
{
    if (m_picFile.isEmpty())
        return false;
    if (!m_selection) {
        op.Inform(MsgBoxCaption, MessageText("Msg96", "尚未选择任何区域！"));
        return false;
    }
    QImage cut = m_picture.copy(*m_selection);
    m_selection.reset();
    cut = cut.scaledToWidth(PhotoWidth, Qt::FastTransformation);
    // The resolution is stored per metre: 300 dpi gives 11811 dots.
    const int dotsPerMetre = static_cast<int>(std::lround(CropDotsPerInch * InchesPerMetre));
    cut.setDotsPerMeterX(dotsPerMetre);
    cut.setDotsPerMeterY(dotsPerMetre);
    m_picture = std::move(cut);
    return true;
}

// editorPhoto stays untouched when the width is refused or the JPEG cannot be written, but it is
// emptied when the file cannot be read back.
bool PhotoEditor::Save(OperatorInterface &op, QByteArray &editorPhoto)
{
    if (m_picFile.isEmpty())
        return false;
    if (m_picture.width() != PhotoWidth) {
        op.Inform(MsgBoxCaption, MessageText("Msg97", "照片尺寸不对，请选择合适的图片范围裁剪后保存！"), m_refusalPicture);
        return false;
    }
    // Through the editor's transfer file, which is gone again afterwards.
    const QString path = EditorPhotoPath();
    if (!WriteJpeg(m_picture, path))
        return false;
    QFile file(path);
    const bool read = file.open(QIODevice::ReadOnly);
    editorPhoto = read ? file.readAll() : QByteArray();
    file.close();
    QFile::remove(path);
    return read && !editorPhoto.isEmpty();
}

void PictureDialogLogic::Open(const QByteArray &editorPhoto)
{
    if (!editorPhoto.isEmpty()) {
        const QString path = DialogPicturePath();
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(editorPhoto) == editorPhoto.size()) {
            // Closing writes out buffered bytes, so that Load, which opens the file by its path,
            // sees the whole picture.
            file.close();
            if (Load(path))
                return;
        }
    }
    if (QFileInfo::exists(PhotoPlaceholderPath()))
        Load(PhotoPlaceholderPath());
}

bool PictureDialogLogic::Browse(OperatorInterface &op)
{
    const QString file = op.ChooseOpenFile(QString(), PictureFilter());
    if (file.isEmpty())
        return false;
    if (Load(file))
        return true;
    op.Inform(MsgBoxCaption, ErrorPhotoText());
    return false;
}

// Removes only the dialog's own copy; a file chosen in Browse stays.
void PictureDialogLogic::Closed()
{
    QFile::remove(DialogPicturePath());
}

bool PhotoCaptureLogic::Open()
{
    if (QFileInfo::exists(PhotoPlaceholderPath()))
        Load(PhotoPlaceholderPath());
    m_cameras = m_camera.DeviceNames();
    if (m_cameras.isEmpty())
        return false;
    return SelectCamera(0);
}

// The running camera is stopped first, so an index out of range leaves no camera running.
bool PhotoCaptureLogic::SelectCamera(int index)
{
    m_camera.Stop();
    return index >= 0 && index < m_cameras.size() && m_camera.Start(index);
}

// When there is no frame or the file cannot be written, Load is not reached and the previous
// picture stays.
bool PhotoCaptureLogic::Snapshot()
{
    const QImage frame = m_camera.CurrentFrame();
    if (frame.isNull())
        return false;
    const QString path = DialogPicturePath();
    return WriteJpeg(frame, path) && Load(path);
}

void PhotoCaptureLogic::Closed()
{
    m_camera.Stop();
    // m_picFile is deleted, so in this dialog nothing but the placeholder or a disposable file may
    // be loaded.
    if (!m_picFile.isEmpty() && QFileInfo(m_picFile) != QFileInfo(PhotoPlaceholderPath()))
        QFile::remove(m_picFile);
}
