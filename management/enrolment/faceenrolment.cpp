/*
 * Obtains face templates in two ways. EnrollFaceOnline has a terminal capture the face and leaves
 * the bytes in the editor's flags for a later save. The photo way passes through a temporary file:
 * MakePhotoFaceTemplate checks the picture and writes the file, and StorePhotoFaceTemplate turns
 * it into a database row and deletes it. UploadFacePhoto runs the first and, depending on the
 * mode, the second.
 */
#include "management/enrolment/faceenrolment.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "attendance/records/filechoice.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/persontransfer.h"
#include "devicecomm/resultpayload.h"
#include "management/enrolment/enrolledtemplates.h"
#include "management/enrolment/enrolmentfiles.h"
#include "management/enrolment/enrolmentterminals.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr int PhotoFaceFingerId = 13;
constexpr int EnrolTemplateLengthOffset = 16, EnrolTemplateOffset = 20;
const QByteArray FaceTemplateMagic("\xF1\xF2\xF2\xF4", 4);

bool IsFaceTerminalType(const QString &type)
{
    for (const char *prefix : {"MIRU", "D1", "Z6", "YUMOR", "YU38", "YI71", "SUXO", "UKTA"})
        if (type.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

QString ErrorPhotoText()
{
    return TranslateText(QStringLiteral("FrmEditUser"), QStringLiteral("errorphoto"),
                         QStringLiteral("Please use images of the correct size and dimensions."));
}

QStringList FaceTerminalList()
{
    return OnlineTerminalEntries(IsFaceTerminalType);
}

bool EnrollFaceOnline(const QString &terminalEntry, const QString &userId, EnrolmentPageView &view, TEnrolmentFlags &flags,
                      OperatorInterface &op)
{
    // Records the stage reached, which prefixes an exception's message: "3-->" points to the
    // connecting stage.
    int step = 1;
    bool enrolled = false;
    view.SetEnrolling(true);
    // Cleared only at the end of the function, together with the page lock, so a return added in
    // between would leave both set.
    BusyFlag = true;
    view.ClearLog();
    try {
        step = 2;
        QString type;
        bool numeric = false;
        const qint64 id = userId.toLongLong(&numeric);
        // A non-numeric id or an entry without a row ends the run with no log line and the result
        // false.
        if (numeric && LoadEntryTerminal(terminalEntry, &type)) {
            step = 3;
            if (!ConnectCurrentDevice(DeviceSession())) {
                view.AppendLog(QStringLiteral("Error"));
            } else {
                view.AppendLog(MessageText("Msg258", "请登记人脸..."));
                step = 5;
                // The session's type wins over the list's when it is filled in; it decides between
                // kinds 11 and 10.
                if (!DeviceSession().terminal.MType.isEmpty())
                    type = DeviceSession().terminal.MType;
                const int kind = type.startsWith(QLatin1String("UKTA")) ? 11 : 10;
                QString line = QStringLiteral("Error");
                if (const std::optional<TOnlineEnrolment> enrolment = EnrollOnline(DeviceSession(), kind, id)) {
                    QByteArray templ;
                    if (DeviceSession().terminal.devFlag & DEV_TYPE_FLAG_FACE_ENROL) {
                        templ = enrolment->faceTemplate;
                    } else {
                        const QByteArray &payload = enrolment->fingerprintPayload;
                        const ResultPayload r(payload.constData(), static_cast<int>(payload.size()));
                        // The length comes from the payload itself, so it is limited to the bytes
                        // after offset 20: in a 120-byte payload a stated 500 becomes 100, and a
                        // negative value becomes 0.
                        const int length =
                            std::clamp(r.i32(EnrolTemplateLengthOffset), 0, std::max(0, r.length() - EnrolTemplateOffset));
                        templ = r.bytes(EnrolTemplateOffset, length);
                    }
                    flags.templates.face = templ;
                    flags.enroFace = true;
                    enrolled = true;
                    line = MessageText("Msg95", "登记成功!");
                }
                view.AppendLog(line);
                ResetCurrentDevice(DeviceSession());
            }
        }
    } catch (const std::exception &e) {
        op.Inform(MsgBoxCaption, QString::number(step) + QStringLiteral("-->") + QString::fromLocal8Bit(e.what()));
    }
    view.SetEnrolling(false);
    flags.ViewFPFlag = true;
    BusyFlag = false;
    return enrolled;
}

bool MakePhotoFaceTemplate(const QString &photoFile, EnrolmentPageView &view)
{
    if (!QFileInfo::exists(photoFile))
        return false;
    QImageReader reader(photoFile);
    reader.setAutoTransform(false);
    const bool jpeg = reader.format() == "jpeg";
    // The picture is decoded only to check its format and dimensions; the template later takes the
    // file's own bytes. Other formats are not decoded and fail as a null image.
    const QImage picture = jpeg ? reader.read() : QImage();
    if (picture.isNull() || picture.width() > PhotoTemplateMaxPixels || picture.height() > PhotoTemplateMaxPixels
        || picture.width() < PhotoTemplateMinPixels || picture.height() < PhotoTemplateMinPixels) {
        view.AppendLog(ErrorPhotoText());
        return false;
    }
    const QString target = PhotoFaceTemplatePath();
    // From here on a failure leaves no earlier template behind that StorePhotoFaceTemplate could
    // store for the wrong picture.
    QFile::remove(target);
    QFile photo(photoFile);
    if (photo.size() > PhotoTemplateMaxBytes || !photo.open(QIODevice::ReadOnly)) {
        view.AppendLog(ErrorPhotoText());
        return false;
    }
    // Asking for one byte above the limit reveals a file that grew after the size check.
    const QByteArray bytes = photo.read(PhotoTemplateMaxBytes + 1);
    if (bytes.size() > PhotoTemplateMaxBytes) {
        view.AppendLog(ErrorPhotoText());
        return false;
    }
    QSaveFile out(target);
    // An empty folder name means the temporary folder could not be made, and the target would then
    // be a bare file name in the working directory. QSaveFile puts the target in place only on
    // commit, so a partly written template does not appear there.
    if (EnrolmentTempFolder().isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(FaceTemplateMagic) != 4
        || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    view.AppendLog(MessageText("Msg95", "登记成功!"));
    return true;
}

bool StorePhotoFaceTemplate(const QString &userId, TEnrolmentFlags &flags)
{
    QFile file(PhotoFaceTemplatePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray templ = file.readAll();
    file.close();
    // When the row is refused the file stays, so storing can be tried again.
    if (!StoreUserFinger(userId, PhotoFaceFingerId, templ))
        return false;
    QFile::remove(file.fileName());
    if (DM->QryFingerView.isOpen())
        DM->QryFingerView.refresh();
    flags.enroFace2 = true;
    return true;
}

void DiscardPhotoFaceTemplate()
{
    QFile::remove(PhotoFaceTemplatePath());
}

bool UploadFacePhoto(const QString &userId, bool modifyMode, EnrolmentPageView &view, TEnrolmentFlags &flags,
                     OperatorInterface &op)
{
    const QString filter = QtFileFilter(TranslateText(QStringLiteral("FrmEditUser"), QStringLiteral("Opendialog1.Filter1"),
                                                      QString::fromUtf8("图像文件 (*.jpg)|*.jpg")));
    const QString photo = op.ChooseOpenFile(QString(), filter);
    if (photo.isEmpty())
        return false;
    if (!MakePhotoFaceTemplate(photo, view))
        return false;
    // With modifyMode false the file is left for a later StorePhotoFaceTemplate or
    // DiscardPhotoFaceTemplate, and true means only that the template was made.
    return !modifyMode || StorePhotoFaceTemplate(userId, flags);
}
