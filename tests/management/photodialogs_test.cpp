// The photo dialogs driven with the mouse: a picture chosen, a selection dragged, cropped to 150
// pixels and handed back; a camera snapshot; no camera leaves the buttons off. Screenshots of both.
#include "core/ui/TCaptionDialog.h"
#include "management/enrolment/enrolmentfiles.h"
#include "management/enrolment/ui/photodialogs.h"
#include "platform/appdir.h"
#include "tests/support/captionkeys.h"
#include "tests/support/test_application.h"
#include "tools/camera_sim.h"
#include "enrolment_support.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The real dialogs are driven through their widgets, while op supplies the chosen files and
// records the messages. Their logic member shows what a click or drag has done to the picture.
class PhotoDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first: Qt allows no widget before the application object exists.
        TestApplication();
        ASSERT_TRUE(m_app.isValid() && m_temp.isValid());
        SetAppDir(m_app.path());
        ResetEnrolmentTempFolder();
    }
    void TearDown() override { ResetEnrolmentTempFolder(); }

    QString PictureFile(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        // One fixed name, so a second call in the same test would replace the first picture.
        const QString path = m_temp.path() + QStringLiteral("/chosen.png");
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir m_app, m_temp;
    PictureOperator op;
};

TEST_F(PhotoDialogsTest, APictureIsChosenSelectedWithTheMouseCroppedAndHandedBack)
{
    TFrmPicture dialog(op, QByteArray());
    dialog.resize(640, 520);
    EXPECT_TRUE(dialog.logic.PicFile().isEmpty());
    dialog.btnSave->click(); // nothing to save yet
    EXPECT_TRUE(op.informed.isEmpty());

    op.files.push_back(PictureFile(300, 600));
    dialog.btnBrowse->click();
    ASSERT_EQ(dialog.logic.Picture().size(), QSize(300, 600));
    // The picture is 600 pixels high and the window 520, so it can only fit when reduced.
    EXPECT_LE(dialog.TrackBar1->value(), 100); // fitted into the view

    dialog.btnCrop->click(); // no selection yet
    EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("尚未选择任何区域！")));

    // A known zoom makes the mouse positions below predictable: at 50 % one view pixel is two
    // picture pixels.
    dialog.TrackBar1->setValue(50);
    EXPECT_EQ(dialog.ImageEnView1->zoom(), 50);
    QTest::mousePress(dialog.ImageEnView1, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(dialog.ImageEnView1, QPoint(60, 40));
    // The drag from (10, 10) to (60, 40) starts at picture pixel (20, 20) and is about 100 picture
    // pixels wide. The height comes from the ratio of 1.4, about 140, and not from the 60 that
    // were dragged.
    QTest::mouseRelease(dialog.ImageEnView1, Qt::LeftButton, {}, QPoint(60, 40));
    const std::optional<QRect> selection = dialog.logic.Selection();
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->topLeft(), QPoint(20, 20)); // view pixels at 50 %
    // Whole pixels can't meet the ratio exactly, hence the tolerance.
    EXPECT_NEAR(double(selection->height()) / selection->width(), 1.4, 0.02);

    dialog.btnCrop->click();
    EXPECT_EQ(dialog.logic.Picture().width(), 150);
    dialog.btnSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QImage::fromData(dialog.photo, "JPEG").width(), 150);
}

TEST_F(PhotoDialogsTest, TheCameraDialogSnapsTheRunningCameraAndIsOffWithoutOne)
{
    stlx::sim::CameraSimulator camera;
    camera.names = {"Front", "Back"};
    {
        // The inner block ends the dialog's life, so that the check behind it sees what its
        // destruction leaves.
        TFrmPhoto dialog(op, camera);
        EXPECT_EQ(dialog.C_sxt->count(), 2);
        EXPECT_TRUE(dialog.btnSnap->isEnabled());
        dialog.C_sxt->setCurrentIndex(1);
        EXPECT_EQ(camera.running, 1);
        dialog.btnSnap->click();
        // The snapshot arrives in the camera's full size, which is why the save that follows is
        // refused until a crop.
        EXPECT_EQ(dialog.logic.Picture().size(), camera.frameSize);
        dialog.btnSave->click(); // not 150 pixels wide
        EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("照片尺寸不对，请选择合适的图片范围裁剪后保存！")));
        EXPECT_EQ(op.pictures.last(), InfoPicture::Failure);
    }
    EXPECT_EQ(camera.running, -1); // closing stops the camera

    // Emptied before the dialog is built, because the constructor already reads the camera list.
    camera.names.clear();
    TFrmPhoto none(op, camera);
    for (QWidget *control : std::initializer_list<QWidget *>{none.C_sxt, none.btnSnap, none.btnSave, none.btnCrop})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // Closing must stay possible when everything else is off.
    EXPECT_TRUE(none.btnClose->isEnabled());
}

// Greyed buttons alone leave the operator guessing: without a camera the dialog says what is missing.
TEST_F(PhotoDialogsTest, WithoutACameraTheDialogSaysSo)
{
    stlx::sim::CameraSimulator camera;
    const struct
    {
        QStringList cameras;
        bool told;
    } cases[] = {{{"Front"}, false}, {{}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cameras.join(',').toStdString());
        camera.names = c.cameras;
        TFrmPhoto dialog(op, camera);
        dialog.show();
        // Asks whether the label would show within the dialog, so the answer doesn't depend on the
        // dialog itself being on screen.
        EXPECT_EQ(dialog.L_NoCamera->isVisibleTo(&dialog), c.told);
        EXPECT_EQ(dialog.btnSnap->isEnabled(), !c.told);
        // The text is the same in both cases; with a camera the label is merely hidden.
        EXPECT_EQ(dialog.L_NoCamera->text(),
                  TranslateText("FrmPhoto", "L_NoCamera.Caption", QString::fromUtf8("未找到摄像头，请连接摄像头后再拍照。")));
    }
}

// Both dialogs with every caption in both language files; under Xvfb the pictures are kept in
// tests/artefacts/.
TEST_F(PhotoDialogsTest, Screenshot)
{
    stlx::sim::CameraSimulator camera;
    camera.names = {"Front"};
    // 300 x 420 already has the ratio of 1.4 that selections keep.
    op.files.push_back(PictureFile(300, 420));
    TFrmPicture picture(op, QByteArray());
    picture.btnBrowse->click();
    TFrmPhoto photo(op, camera);
    photo.btnSnap->click();
    // Both dialogs hold a picture by now, so the screenshots show them in use. The object name
    // tells the two apart.
    for (QDialog *dialog : std::initializer_list<QDialog *>{&picture, &photo})
        CheckCaptionsAndShoot(dialog, dialog->objectName());
}

} // namespace
