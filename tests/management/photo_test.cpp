// Face templates from photo files, and the two photo dialogs' selection, crop, save and snapshot.
#include "gui_environment.h"
#include "management/enrolment/enrolmentfiles.h"
#include "management/enrolment/faceenrolment.h"
#include "management/enrolment/photoeditor.h"
#include "platform/appdir.h"
#include "platform/camera.h"
#include "tools/camera_sim.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

// A gradient, so position shows in the colour: pixel (300, 10) is red 44, green 10 and blue 54,
// each value modulo 256.
QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

// The format has to be named, as a buffer has no file extension to derive it from. The low quality
// keeps JPEGs small, which JpegOfSize depends on: it can add bytes but not remove them.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(40);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// A JPEG of exactly size bytes: comment segments after the start mark make up the difference.
QByteArray JpegOfSize(const QImage &image, qint64 size)
{
    QByteArray jpeg = Encoded(image, "jpeg");
    qint64 pad = size - jpeg.size();
    EXPECT_GE(pad, 4);
    QByteArray comments;
    while (pad > 0) {
        // The length field of a comment segment has two bytes and counts itself, so it ends at
        // 65535. With the two marker bytes in front, a segment takes 65537 bytes at most.
        qint64 take = std::min<qint64>(pad, 65537);
        // A segment needs at least 4 bytes, so a rest of 1 to 3 could not be filled. With pad
        // 65539 the first segment shrinks to 65533 and leaves 6 for the next one.
        if (pad - take > 0 && pad - take < 4)
            take -= 4;
        // Four bytes go to marker and length. Data may be 0, when take is 4; the length field then
        // holds 2, which is valid.
        const int data = static_cast<int>(take - 4);
        comments += QByteArray("\xFF\xFE", 2);
        // High byte first, as JPEG stores its lengths. The largest segment has 65533 data bytes
        // and the length 65535, FF FF.
        comments += static_cast<char>((data + 2) >> 8);
        comments += static_cast<char>((data + 2) & 0xFF);
        comments += QByteArray(data, 'c');
        pad -= take;
    }
    // Behind the two bytes of the start mark, which must remain the first thing in the file.
    jpeg.insert(2, comments);
    return jpeg;
}

class PhotoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.isValid() && m_files.isValid());
        // The program folder is a temporary one for each test, so no placeholder photo exists
        // unless the test calls Placeholder.
        SetAppDir(m_app.path());
        ResetEnrolmentTempFolder();
    }
    void TearDown() override { ResetEnrolmentTempFolder(); }

    QString File(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.path() + "/" + name;
        // Opening for writing empties an existing file, so a name can be used again. The
        // destructor closes the file on return, and the bytes are on disk when the caller hands
        // the path on.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void Placeholder()
    {
        // QImage::save does not create missing folders.
        QDir().mkpath(m_app.path() + "/Images");
        ASSERT_TRUE(Picture(120, 168).save(PhotoPlaceholderPath(), "PNG"));
    }

    QTemporaryDir m_app, m_files;
};

} // namespace

TEST_F(PhotoTest, FaceTemplatesFromPhotosWithinTheLimits)
{
    // A private folder, not the program folder.
    const QFileInfo folder(EnrolmentTempFolder());
    EXPECT_TRUE(PhotoFaceTemplatePath().startsWith(folder.absoluteFilePath()));
    EXPECT_FALSE(PhotoFaceTemplatePath().startsWith(m_app.path()));
    // The mask picks the six permissions of group and others; not one of them may be set.
    EXPECT_EQ(folder.permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther
                     | QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(folder.permissions().testFlag(QFileDevice::WriteOwner));
    // The limits are tested from both sides: 140 and 1,000 pixels pass, 139 and 1,001 don't, with
    // width and height tried separately; 512,000 bytes pass and one more does not.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"1,000 pixels, 512,000 bytes", JpegOfSize(Picture(1000, 1000), 512000), true},
        {"140 pixels", Encoded(Picture(140, 140), "jpeg"), true},
        {"1,001 pixels wide", Encoded(Picture(1001, 1000), "jpeg"), false},
        {"1,001 pixels high", Encoded(Picture(1000, 1001), "jpeg"), false},
        {"139 pixels wide", Encoded(Picture(139, 500), "jpeg"), false},
        {"139 pixels high", Encoded(Picture(500, 139), "jpeg"), false},
        {"512,001 bytes", JpegOfSize(Picture(1000, 1000), 512001), false},
        {"a PNG picture", Encoded(Picture(300, 300), "png"), false},
        {"not a picture", QByteArray("just some text, no picture at all"), false},
        {"a picture cut short", Encoded(Picture(300, 300), "jpeg").left(400), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A template left by an accepted photo would still be there when the next one is refused,
        // and the check that none exists would fail.
        QFile::remove(PhotoFaceTemplatePath());
        // The PNG and the text are named .jpg as well, so they have to be refused for their
        // content.
        const QString photo = File("photo.jpg", c.bytes);
        RecordingView view;
        EXPECT_EQ(MakePhotoFaceTemplate(photo, view), c.accepted);
        QFile fac(PhotoFaceTemplatePath());
        if (c.accepted) {
            ASSERT_TRUE(fac.open(QIODevice::ReadOnly));
            // The template is four leading bytes and then the photo file unchanged; it is not
            // encoded again.
            EXPECT_EQ(fac.readAll(), QByteArray("\xF1\xF2\xF2\xF4", 4) + c.bytes);
            EXPECT_EQ(view.log, QStringList({Msg("Msg95", "登记成功!")}));
        } else {
            EXPECT_FALSE(fac.exists());
            EXPECT_EQ(view.log, QStringList({ErrorPhotoText()}));
        }
    }
    RecordingView view;
    // A missing file fails without a message, unlike a photo that was read and refused.
    EXPECT_FALSE(MakePhotoFaceTemplate(m_files.path() + "/missing.jpg", view));
    EXPECT_TRUE(view.log.isEmpty());
}

TEST_F(PhotoTest, ThePictureDialogSelectsCropsAndSavesAt150Pixels)
{
    PictureDialogLogic dialog;
    PictureOperator op;
    QByteArray photo;
    // Nothing to edit: the buttons do nothing.
    dialog.Open(QByteArray());
    EXPECT_TRUE(dialog.PicFile().isEmpty());
    EXPECT_FALSE(dialog.Crop(op) || dialog.Save(op, photo));
    EXPECT_TRUE(op.informed.isEmpty());

    // The editor's photo is edited through Temp.jpg in the private folder.
    dialog.Open(Encoded(Picture(400, 600), "jpeg"));
    EXPECT_EQ(dialog.PicFile(), DialogPicturePath());
    EXPECT_EQ(dialog.Picture().size(), QSize(400, 600));

    const QString wrongSize = MsgBoxCaption + "|" + Msg("Msg97", "照片尺寸不对，请选择合适的图片范围裁剪后保存！");
    // At 400 pixels wide the photo can't be saved: a save wants the 150 pixels that a crop
    // produces.
    EXPECT_FALSE(dialog.Save(op, photo));
    EXPECT_FALSE(dialog.Crop(op));
    EXPECT_EQ(op.informed, QStringList({wrongSize, MsgBoxCaption + "|" + Msg("Msg96", "尚未选择任何区域！")}));
    EXPECT_EQ(op.pictures.first(), InfoPicture::Information);

    // The dragged height is ignored and becomes 1.4 times the width: 100 gives 140. In the third
    // row 200 x 280 is pushed back to x = 400 - 200 and y = 600 - 280. In the last one the width
    // is cut to 400, which gives a height of 560.
    struct Selection
    {
        QRect dragged, selected;
    } selections[] = {
        {QRect(10, 20, 100, 50), QRect(10, 20, 100, 140)},
        {QRect(110, 120, -100, -100), QRect(10, 20, 100, 140)}, // dragged up and left
        {QRect(350, 500, 200, 10), QRect(200, 320, 200, 280)},  // kept inside the picture
        {QRect(0, 0, 1000, 10), QRect(0, 0, 400, 560)},
    };
    for (const Selection &s : selections) {
        dialog.Select(s.dragged);
        EXPECT_EQ(dialog.Selection(), std::optional<QRect>(s.selected)) << s.dragged.x() << "," << s.dragged.y();
    }
    dialog.Select(QRect(10, 20, 100, 1));
    // x = 10 - 50 stops at 0, and y = 20 + 1000 stops at 600 - 140 = 460; the size stays as it
    // was.
    dialog.MoveSelection(QPoint(-50, 1000));
    EXPECT_EQ(dialog.Selection(), std::optional<QRect>(QRect(0, 460, 100, 140)));
    // The top left corner stays and the height follows the width: 50 * 1.4 = 70.
    dialog.ResizeSelection(50);
    EXPECT_EQ(dialog.Selection(), std::optional<QRect>(QRect(0, 460, 50, 70)));
    dialog.Select(QRect(10, 20, 100, 1));

    ASSERT_TRUE(dialog.Crop(op));
    // The 100 x 140 selection is enlarged to the fixed width of 150, and 150 * 1.4 = 210.
    EXPECT_EQ(dialog.Picture().size(), QSize(150, 210));
    // 300 dots per inch. Qt keeps whole dots per metre, 11811 here, so converting back doesn't
    // give exactly 300.
    EXPECT_NEAR(dialog.Picture().dotsPerMeterX() * 0.0254, 300.0, 0.5);
    // The old selection was in the coordinates of the uncropped picture, so it is dropped.
    EXPECT_EQ(dialog.Selection(), std::nullopt);

    ASSERT_TRUE(dialog.Save(op, photo));
    QImage saved;
    ASSERT_TRUE(saved.loadFromData(photo, "JPEG"));
    EXPECT_EQ(saved.size(), QSize(150, 210));
    EXPECT_FALSE(QFile::exists(EditorPhotoPath())) << "the transfer file is gone";

    // The uncropped picture outlives both the crop and the save.
    EXPECT_TRUE(dialog.Restore());
    EXPECT_EQ(dialog.Picture().size(), QSize(400, 600));

    // Browsing: a file that is no picture is refused and the picture stays.
    op.files = {File("notes.jpg", "not a picture"), QString()};
    op.informed.clear();
    EXPECT_FALSE(dialog.Browse(op));
    EXPECT_EQ(op.informed, QStringList({MsgBoxCaption + "|" + ErrorPhotoText()}));
    EXPECT_FALSE(dialog.Browse(op)) << "cancelled";
    EXPECT_EQ(dialog.PicFile(), DialogPicturePath());
    op.files = {File("wide.png", Encoded(Picture(600, 300), "png"))};
    ASSERT_TRUE(dialog.Browse(op));
    // A width of 600 would need a height of 840. The picture has 300, so the height sets the
    // width: 300 / 1.4 = 214, rounded down.
    dialog.Select(QRect(0, 0, 600, 600));
    EXPECT_EQ(dialog.Selection(), std::optional<QRect>(QRect(0, 0, 214, 300)));

    dialog.Closed();
    EXPECT_FALSE(QFile::exists(DialogPicturePath()));

    // Without a photo the placeholder is offered.
    Placeholder();
    PictureDialogLogic second;
    second.Open(QByteArray());
    EXPECT_EQ(second.PicFile(), PhotoPlaceholderPath());
}

TEST_F(PhotoTest, TheCameraDialogTakesASnapshotAndCleansUp)
{
    Placeholder();
    stlx::sim::CameraSimulator camera;
    camera.names = {"Front", "Back"};
    PhotoCaptureLogic dialog(camera);
    PictureOperator op;
    ASSERT_TRUE(dialog.Open());
    EXPECT_EQ(dialog.Cameras(), QStringList({"Front", "Back"}));
    EXPECT_TRUE(dialog.ButtonsEnabled());
    // Opening starts the first camera by itself. running is the index of the camera in use, and -1
    // when none is.
    EXPECT_EQ(camera.running, 0);
    EXPECT_EQ(dialog.PicFile(), PhotoPlaceholderPath());
    ASSERT_TRUE(dialog.SelectCamera(1));
    EXPECT_EQ(camera.running, 1);

    ASSERT_TRUE(dialog.Snapshot());
    EXPECT_EQ(dialog.PicFile(), DialogPicturePath());
    // Rebuilds the frame just taken from its counter, so it must come before the simulator makes
    // another.
    const QImage expected = stlx::sim::CameraSimulator::Frame(camera.frameSize, camera.framesMade);
    ASSERT_EQ(dialog.Picture().size(), expected.size());
    for (QPoint p : {QPoint(5, 5), QPoint(320, 240), QPoint(600, 400)}) {
        const QColor got = dialog.Picture().pixelColor(p), want = expected.pixelColor(p);
        // The snapshot has gone through a JPEG file, which changes colours slightly, so exact
        // equality can't be expected.
        EXPECT_NEAR(got.red(), want.red(), 24) << p.x();
        EXPECT_NEAR(got.green(), want.green(), 24) << p.x();
    }

    QByteArray photo;
    EXPECT_FALSE(dialog.Save(op, photo));
    // This dialog reports a wrong size as a failure; the picture dialog uses the information
    // picture for the same message.
    EXPECT_EQ(op.pictures, QList<InfoPicture>({InfoPicture::Failure}));
    // The height of 0 is no obstacle, since it is taken from the width.
    dialog.Select(QRect(100, 50, 200, 0));
    ASSERT_TRUE(dialog.Crop(op));
    ASSERT_TRUE(dialog.Save(op, photo));

    dialog.Closed();
    EXPECT_FALSE(QFile::exists(DialogPicturePath()));
    EXPECT_EQ(camera.running, -1);

    // Closing without a snapshot leaves the placeholder alone.
    PhotoCaptureLogic again(camera);
    ASSERT_TRUE(again.Open());
    again.Closed();
    EXPECT_TRUE(QFile::exists(PhotoPlaceholderPath()));

    // A camera that does not start, and no camera at all.
    camera.failStart = true;
    EXPECT_FALSE(again.SelectCamera(0));
    camera.names.clear();
    PhotoCaptureLogic none(camera);
    EXPECT_FALSE(none.Open());
    EXPECT_FALSE(none.ButtonsEnabled());
    EXPECT_FALSE(none.Snapshot());
}

// Runs against the machine's real cameras, so it has to hold with and without one. With a camera
// listed, the result of Open is not checked, as a device may be present and still fail to start.
TEST_F(PhotoTest, TheSystemCamerasAreListedWithoutFailing)
{
    std::unique_ptr<CameraSource> camera = MakeSystemCamera();
    const QStringList names = camera->DeviceNames();
    // The dialog works on the camera it is given, so the camera is declared first and destroyed
    // last.
    PhotoCaptureLogic dialog(*camera);
    const bool opened = dialog.Open();
    EXPECT_EQ(dialog.ButtonsEnabled(), !names.isEmpty());
    if (names.isEmpty()) {
        // No camera is "no device": the dialog's buttons stay off and nothing can be taken.
        EXPECT_FALSE(opened);
        EXPECT_FALSE(camera->Start(0));
        EXPECT_FALSE(dialog.Snapshot());
        EXPECT_TRUE(camera->CurrentFrame().isNull());
    }
    dialog.Closed();
}
