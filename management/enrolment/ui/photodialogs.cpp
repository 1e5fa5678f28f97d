/*
 * Shows a picture at a chosen zoom, lets the mouse draw or move a selection on it, and crops and
 * saves it as an employee photo. The view keeps no picture of its own: it paints what the
 * PhotoEditor holds and sends drags back to it in picture pixels. The common dialog ties the view
 * to the zoom bar and to saving and cropping, while the file and camera dialogs add their source
 * of pictures and their own restore. Both own their editor logic as a member, open it in the
 * constructor and close it in the destructor.
 */
#include "management/enrolment/ui/photodialogs.h"

#include "core/operatorinterface.h"
#include "platform/camera.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

// ---- The view

TPhotoView::TPhotoView(PhotoEditor &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("ImageEnView1"));
    // Without tracking, Qt sends move events only while a button is held, so mouseMoveEvent need
    // not check the buttons itself.
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
}

void TPhotoView::setZoom(int percent)
{
    // The lower limit of 1 matters beyond display: toPicture divides by m_zoom. Both limits match
    // the range of the zoom bar, so wheel and bar can show the same value.
    m_zoom = std::clamp(percent, 1, 500);
    update();
}

QPoint TPhotoView::toPicture(const QPoint &viewPoint) const
{
    // Integer division drops fractions: at 50 % the view point 101 becomes picture pixel 202, at
    // 300 % it becomes 33. The result is not limited to the picture, so a drag past its edge
    // yields points outside it.
    return QPoint(viewPoint.x() * 100 / m_zoom, viewPoint.y() * 100 / m_zoom);
}

void TPhotoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage &picture = m_editor.Picture();
    if (picture.isNull())
        return;
    const QRectF target(0, 0, picture.width() * m_zoom / 100.0, picture.height() * m_zoom / 100.0);
    painter.drawImage(target, picture);
    if (const std::optional<QRect> selection = m_editor.Selection()) {
        // The editor keeps the selection in picture pixels; it is scaled here only for drawing, so
        // a zoom change never alters it.
        const double k = m_zoom / 100.0;
        const QRectF shown(selection->x() * k, selection->y() * k, selection->width() * k, selection->height() * k);
        // The outline is drawn twice, white dashes and then black dots, so that it stands out on
        // light and dark pictures alike.
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(shown);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(shown);
    }
}

void TPhotoView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = toPicture(event->position().toPoint());
    const std::optional<QRect> selection = m_editor.Selection();
    // The press alone decides what the whole drag does: inside the selection it moves, elsewhere
    // or without a selection it draws a new one.
    m_moving = selection && selection->contains(at);
    m_selecting = !m_moving;
    // m_anchor stays at the press point as the fixed corner of a new selection, while m_last
    // follows the mouse so that a move can be passed on in steps.
    m_anchor = m_last = at;
}

void TPhotoView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = toPicture(event->position().toPoint());
    if (m_moving)
        m_editor.MoveSelection(at - m_last);
    else if (m_selecting && (at - m_anchor).manhattanLength() > 2)
        m_editor.Select(QRect(m_anchor, at).normalized());
    m_last = at;
    update();
}

void TPhotoView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release point is handled as one last move, so the flags may be cleared only afterwards.
    mouseMoveEvent(event);
    m_selecting = m_moving = false;
}

void TPhotoView::wheelEvent(QWheelEvent *event)
{
    // setZoom applies the limits, so 495 goes to 500 and 5 goes to 1. The callback below therefore
    // reports m_zoom, the value really in use, and not the requested one.
    setZoom(m_zoom + (event->angleDelta().y() > 0 ? 10 : -10));
    if (zoomedByMouse)
        zoomedByMouse(m_zoom);
}

// ---- Both dialogs

TPhotoDialog::TPhotoDialog(const QString &name, const QString &caption, PhotoEditor &editor, OperatorInterface &op,
                           QWidget *parent)
    : TCaptionDialog(name, caption, QSize(640, 520), true, parent), m_editor(editor), m_op(op)
{
    // The editor is a member of the derived dialog and is constructed only after this constructor
    // ends. Here the reference may be stored but the editor must not be called.
    ImageEnView1 = new TPhotoView(editor, this);
    ImageEnView1->setGeometry(10, 40, 420, 430);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(1, 500);
    TrackBar1->setValue(100);
    TrackBar1->setGeometry(10, 478, 420, 24);
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int value) { ImageEnView1->setZoom(value); });
    ImageEnView1->zoomedByMouse = [this](int percent) {
        // The view already has the new zoom when it reports it. Blocking the signal moves the bar
        // without calling setZoom a second time.
        const QSignalBlocker quiet(TrackBar1);
        TrackBar1->setValue(percent);
    };
    btnSave = AddButton(QStringLiteral("btnSave"), QString::fromUtf8("保存"), QRect(450, 330, 170, 30));
    btnCrop = AddButton(QStringLiteral("btnCrop"), QString::fromUtf8("裁剪"), QRect(450, 370, 170, 30));
    // Restore gets no handler here because the two dialogs differ: the file dialog fits the
    // restored picture to the view, the camera dialog keeps the zoom.
    btnRestore = AddButton(QStringLiteral("btnRestore"), QString::fromUtf8("恢复"), QRect(450, 410, 170, 30));
    btnClose = AddButton(QStringLiteral("btnClose"), QString::fromUtf8("关闭"), QRect(450, 470, 170, 30));
    connect(btnCrop, &QPushButton::clicked, this, [this] {
        if (!m_editor.PicFile().isEmpty() && m_editor.Crop(m_op))
            pictureChanged(false);
    });
    // The dialog closes as accepted only when Save succeeds; otherwise it stays open with the
    // picture as it was shown.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (!m_editor.PicFile().isEmpty() && m_editor.Save(m_op, photo))
            accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TPhotoDialog::pictureChanged(bool fit)
{
    const QImage &picture = m_editor.Picture();
    if (fit && !picture.isNull()) {
        // The smaller ratio makes both sides fit. In the 420 by 430 view a picture of 1000 by 800
        // gives 42 and 53, so 42 % is used. A picture of 200 by 100 would give 210, but the limit
        // of 100 keeps small pictures from being enlarged.
        const int percent = std::min(ImageEnView1->width() * 100 / std::max(1, picture.width()),
                                     ImageEnView1->height() * 100 / std::max(1, picture.height()));
        TrackBar1->setValue(std::clamp(percent, 1, 100));
    }
    // Needed even after the zoom was set: the slider emits nothing when its value stays the same,
    // and the new picture would not be painted.
    ImageEnView1->update();
}

// ---- From a file

TFrmPicture::TFrmPicture(OperatorInterface &op, const QByteArray &editorPhoto, QWidget *parent)
    : TPhotoDialog(QStringLiteral("FrmPicture"), QString::fromUtf8("照片处理"), logic, op, parent)
{
    btnBrowse = AddButton(QStringLiteral("btnBrowse"), QString::fromUtf8("浏览"), QRect(450, 290, 170, 30));
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        if (logic.Browse(m_op))
            pictureChanged(true);
    });
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        if (!logic.PicFile().isEmpty() && logic.Restore())
            pictureChanged(true);
    });
    logic.Open(editorPhoto);
    pictureChanged(true);
}

TFrmPicture::~TFrmPicture()
{
    // The logic is a member, so it still exists while this body runs and is destroyed only after
    // it.
    logic.Closed();
}

// ---- From a camera

TFrmPhoto::TFrmPhoto(OperatorInterface &op, CameraSource &camera, QWidget *parent)
    : TPhotoDialog(QStringLiteral("FrmPhoto"), QString::fromUtf8("照片拍摄"), logic, op, parent), logic(camera)
{
    AddLabel(QStringLiteral("Label1"), QString::fromUtf8("摄像头设备"), QPoint(450, 42));
    C_sxt = new QComboBox(this);
    C_sxt->setObjectName(QStringLiteral("C_sxt"));
    C_sxt->setGeometry(450, 62, 170, 26);
    VideoWindow = new QLabel(this);
    VideoWindow->setObjectName(QStringLiteral("VideoWindow"));
    VideoWindow->setGeometry(450, 96, 170, 150);
    VideoWindow->setScaledContents(true);
    VideoWindow->setStyleSheet(QStringLiteral("background: black"));
    btnSnap = AddButton(QStringLiteral("btnSnap"), QString::fromUtf8("拍照"), QRect(450, 290, 170, 30));
    connect(btnSnap, &QPushButton::clicked, this, [this] {
        if (logic.Snapshot())
            pictureChanged(false);
    });
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        if (!logic.PicFile().isEmpty() && logic.Restore())
            pictureChanged(false);
    });
    // Open comes first because the camera list and the state of the buttons are read from the
    // logic right after it.
    const bool running = logic.Open();
    C_sxt->addItems(logic.Cameras());
    // Without a camera the buttons are of no use, and the operator is told why they are grey.
    for (QWidget *control : std::initializer_list<QWidget *>{C_sxt, btnSnap, btnSave, btnCrop, btnRestore})
        control->setEnabled(logic.ButtonsEnabled());
    L_NoCamera = new QLabel(QString::fromUtf8("未找到摄像头，请连接摄像头后再拍照。"), this);
    L_NoCamera->setObjectName(QStringLiteral("L_NoCamera"));
    L_NoCamera->setGeometry(450, 250, 170, 36);
    L_NoCamera->setWordWrap(true);
    L_NoCamera->setVisible(!logic.ButtonsEnabled());
    // Connected only after the list is filled: adding the first items changes the current index
    // and would otherwise select a camera during construction.
    connect(C_sxt, &QComboBox::currentIndexChanged, this, [this](int index) { logic.SelectCamera(index); });
    // The video window follows the running camera.
    m_video = new QTimer(this);
    m_video->setInterval(100);
    // The timer reads the camera through a captured reference, so the camera must outlive the
    // dialog. A null frame is skipped and the last one stays visible.
    connect(m_video, &QTimer::timeout, this, [this, &camera] {
        const QImage frame = camera.CurrentFrame();
        if (!frame.isNull())
            VideoWindow->setPixmap(QPixmap::fromImage(frame));
    });
    if (running)
        m_video->start();
    pictureChanged(true);
}

TFrmPhoto::~TFrmPhoto()
{
    // The timer stops before the logic closes, so no tick can ask for a frame during the closing.
    m_video->stop();
    logic.Closed();
}

bool TFrmPhoto::FormKeyDown(QKeyEvent *event)
{
    return event->key() == Qt::Key_Alt;
}
