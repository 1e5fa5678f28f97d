#pragma once
// The logic of the two photo dialogs: the picture being edited (PicFile), a selection whose height is
// 1.4 times its width, the crop that makes the selection the whole picture at 150 pixels wide, and
// the save that hands a 150-pixel picture back to the editor. The picture dialog takes its picture
// from the editor or a file, the camera dialog from a snapshot of the running camera.
#include "core/operatorinterface.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

class CameraSource;

class PhotoEditor
{
public:
    static constexpr double SelectionAspectRatio = 1.4; // height : width of the selection
    static constexpr int PhotoWidth = 150;
    static constexpr int CropDotsPerInch = 300;

    virtual ~PhotoEditor() = default;

    // Makes a file the picture being edited; false (nothing changed) when it is no picture.
    bool Load(const QString &file);
    // Loads PicFile again, dropping crops and the selection.
    bool Restore();
    const QString &PicFile() const { return m_picFile; }
    const QImage &Picture() const { return m_picture; }

    // A selection dragged over the picture (picture pixels): its width decides and the height follows
    // the ratio; it is kept inside the picture, shrinking when it would leave it.
    void Select(const QRect &dragged);
    void MoveSelection(const QPoint &delta);
    void ResizeSelection(int width);
    void ClearSelection() { m_selection.reset(); }
    std::optional<QRect> Selection() const { return m_selection; }

    // The selection becomes the whole picture, at 300 dpi and 150 pixels wide (height in proportion,
    // no filter); without a selection "Msg96".
    bool Crop(OperatorInterface &op);
    // A picture of exactly 150 pixels goes to the editor as JPEG (editorPhoto) and the dialog may
    // close; any other width gets "Msg97" with the dialog's picture.
    bool Save(OperatorInterface &op, QByteArray &editorPhoto);

protected:
    explicit PhotoEditor(InfoPicture refusalPicture) : m_refusalPicture(refusalPicture) {}
    void placeSelection(QRect wanted);

    InfoPicture m_refusalPicture;
    QString m_picFile;
    QImage m_picture;
    std::optional<QRect> m_selection;
};

// The picture dialog ("photo from a file").
class PictureDialogLogic : public PhotoEditor
{
public:
    PictureDialogLogic() : PhotoEditor(InfoPicture::Information) {}
    // The editor's photo (JPEG, empty for none) is edited through Temp.jpg; without one the
    // placeholder picture is offered when it exists.
    void Open(const QByteArray &editorPhoto);
    // The operator chooses a picture file; one that is no picture is refused with "errorphoto".
    bool Browse(OperatorInterface &op);
    // After the dialog: Temp.jpg goes.
    void Closed();
};

// The camera dialog ("photo from a camera").
class PhotoCaptureLogic : public PhotoEditor
{
public:
    explicit PhotoCaptureLogic(CameraSource &camera) : PhotoEditor(InfoPicture::Failure), m_camera(camera) {}
    // Offers the placeholder picture, lists the cameras and starts the first. False without a camera:
    // the dialog's buttons are then disabled.
    bool Open();
    const QStringList &Cameras() const { return m_cameras; }
    bool ButtonsEnabled() const { return !m_cameras.isEmpty(); }
    bool SelectCamera(int index);
    // The running camera's current frame becomes the picture, through Temp.jpg.
    bool Snapshot();
    // Closing removes PicFile unless it is the placeholder, and stops the camera.
    void Closed();

private:
    CameraSource &m_camera;
    QStringList m_cameras;
};
