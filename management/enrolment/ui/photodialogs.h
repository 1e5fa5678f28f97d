#pragma once
// The two photo dialogs of the employee editor: a picture from a file ("照片处理") and a picture from a
// camera ("照片拍摄"). Both show the picture with a selection of fixed aspect ratio that the mouse drags,
// moves and the zoom bar scales, and crop it to a 150-pixel photo that "保存" hands to the editor.
#include "core/ui/TCaptionDialog.h"
#include "management/enrolment/photoeditor.h"

class CameraSource;
class OperatorInterface;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The picture with its selection. A drag outside the selection selects anew; a drag inside moves it.
class TPhotoView : public QWidget
{
public:
    TPhotoView(PhotoEditor &editor, QWidget *parent);
    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    // Picture pixels of a point of the view.
    QPoint toPicture(const QPoint &viewPoint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    PhotoEditor &m_editor;
    int m_zoom = 100;
    bool m_selecting = false, m_moving = false;
    QPoint m_anchor, m_last;

public:
    std::function<void(int percent)> zoomedByMouse;
};

// What both dialogs share: the view, the zoom bar and the buttons "保存", "裁剪", "恢复", "关闭".
class TPhotoDialog : public TCaptionDialog
{
public:
    // The 150-pixel photo that "保存" accepted (JPEG), empty until then.
    QByteArray photo;

    TPhotoView *ImageEnView1;
    QSlider *TrackBar1;
    QPushButton *btnSave, *btnCrop, *btnRestore, *btnClose;

protected:
    TPhotoDialog(const QString &name, const QString &caption, PhotoEditor &editor, OperatorInterface &op, QWidget *parent);
    // A new picture in the view: fitted into it unless told otherwise.
    void pictureChanged(bool fit);

    PhotoEditor &m_editor;
    OperatorInterface &m_op;
};

class TFrmPicture : public TPhotoDialog
{
public:
    // editorPhoto: the photo the editor shows (JPEG; empty for none).
    TFrmPicture(OperatorInterface &op, const QByteArray &editorPhoto, QWidget *parent = nullptr);
    ~TFrmPicture() override;

    PictureDialogLogic logic;
    QPushButton *btnBrowse;
};

class TFrmPhoto : public TPhotoDialog
{
public:
    TFrmPhoto(OperatorInterface &op, CameraSource &camera, QWidget *parent = nullptr);
    ~TFrmPhoto() override;

    PhotoCaptureLogic logic;
    QComboBox *C_sxt;
    QLabel *VideoWindow;
    QLabel *L_NoCamera; // shown when there is no camera: why the buttons are grey
    QPushButton *btnSnap;

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    QTimer *m_video;
};
