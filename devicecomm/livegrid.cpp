/*
 * Turns check-ins into rows of a bounded in-memory table for the monitor, and keeps the latest
 * person's id, name, department and picture in members. Person details, and in mode 2 those of the
 * terminal, are looked up in the database; the oldest rows make room for new ones.
 */
#include "devicecomm/livegrid.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/settings.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/recordstore.h"
#include "platform/appdir.h"

#include <QFile>

QByteArray NoPhotoPicture()
{
    QFile file(AppDir() + QStringLiteral("Images/NoPhoto.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

QString WhyNotOpened(int bits)
{
    // Each set bit adds its reason, so 5 (1 + 4) joins the first and third texts with a plus sign,
    // and 0 gives an empty text.
    QStringList reasons;
    if (bits & 1)
        reasons << TranslateText(QStringLiteral("Resource"), QStringLiteral("WhynoOpen1"), QString::fromUtf8("温度异常"));
    if (bits & 2)
        reasons << TranslateText(QStringLiteral("Resource"), QStringLiteral("WhynoOpen2"), QString::fromUtf8("未戴口罩"));
    if (bits & 4)
        reasons << TranslateText(QStringLiteral("Resource"), QStringLiteral("WhynoOpen3"), QString::fromUtf8("没有权限"));
    return reasons.join(QStringLiteral(" + "));
}

} // namespace

TLiveGrid::TLiveGrid()
{
    // Texts as the monitor shows them (the temperature a number or a converted text), the two ticks as
    // Booleans.
    rows.defineFields(QStringLiteral("UserCode s; Userid s; Name s; CheckTime s; Status s; ClientNumber s;"
                                     " Clientid s; ClientName s; DeptName s; Duty s; WorkType s; AttFlag s;"
                                     " VerifyMode s; OpenDoor b; Temperature s; Mask b; Explain s; ")
                      + QLatin1String(KeyField) + QStringLiteral(" auto"));
    rows.createDataSet();
}

void TLiveGrid::ShowMonitorRecord(const TMachineInfo &current, const QString &checkTime, int checkType, int workType,
                                  qint64 userId, int attFlag, bool openDoorFlag, int mode, qint64 machineId, int temperatureX10,
                                  int whyNoOpen, int mask)
{
    // While startEnabled answers true, only mode 2 records get through; without that callback
    // every mode is shown.
    if (startEnabled && startEnabled() && mode != 2)
        return;
    // A failure in here is swallowed, so the caller never sees it; the person members may already
    // have changed by then.
    try {
        // Values are placed by position, so the indexes must follow the field order given to
        // defineFields: 0 is UserCode, 16 is Explain.
        QVariantList row;
        for (int k = 0; k < ColumnCount; ++k)
            row << QVariant();
        const QString userText = QString::number(userId);
        row[1] = userText;

        TQuery user(DM);
        user.setSql(QStringLiteral("select a.UserCode, a.Name, a.Duty, a.Picture, b.DeptName from Userinfo a "
                                   "left join Dept b on a.Deptid=b.Deptid where a.Userid=:userid"));
        user.setParam(QStringLiteral("userid"), userText);
        if (user.open() && !user.isEmpty()) {
            row[0] = user.fieldByName(QStringLiteral("UserCode")).asString();
            row[2] = user.fieldByName(QStringLiteral("Name")).asString();
            row[8] = user.fieldByName(QStringLiteral("DeptName")).asString();
            row[9] = user.fieldByName(QStringLiteral("Duty")).asString();
            // R_Userid holds the user code here, but the plain user id when no person is found;
            // that branch also clears the previous person's details.
            R_Userid = row[0].toString();
            R_Name = row[2].toString();
            R_Dept = row[8].toString();
            picture = user.fieldByName(QStringLiteral("Picture")).asBytes();
        } else {
            R_Userid = userText;
            R_Name.clear();
            R_Dept.clear();
            picture.clear();
        }
        // If NoPhoto.jpg cannot be read, the bytes stay empty and pictureVisible turns false.
        if (picture.isEmpty())
            picture = NoPhotoPicture();
        pictureVisible = !picture.isEmpty();

        row[3] = checkTime;
        row[4] = statusText ? statusText(checkType) : QString();
        // Mode 2 finds the terminal by machineId instead of current; without a FingerClient row
        // just the id is shown, in the ClientNumber column.
        if (mode == 2) {
            TQuery device(DM);
            device.setSql(QStringLiteral("select clientnumber, clientid, clientname from FingerClient where clientid=:id"));
            device.setParam(QStringLiteral("id"), machineId);
            if (device.open() && !device.isEmpty()) {
                row[5] = device.fieldByName(QStringLiteral("clientnumber")).asString();
                row[6] = device.fieldByName(QStringLiteral("clientid")).asString();
                row[7] = device.fieldByName(QStringLiteral("clientname")).asString();
            } else {
                row[5] = QString::number(machineId);
            }
        } else {
            row[5] = QString::number(current.ID);
            row[6] = QString::number(current.SID);
            row[7] = current.Name;
        }
        row[10] = QString::number(workType);
        row[11] = QString::number(attFlag);
        row[12] = VerifyModeFlags(attFlag, true);
        row[OpenDoorColumn] = openDoorFlag;
        // The input is in tenths of a degree Celsius: 365 shows as 36.5, or as 97.7 in Fahrenheit.
        // Zero skips the conversion and shows 0, not 32.0.
        if (BaseSet.IsFahrenheit && temperatureX10 != 0)
            row[14] = QString::asprintf("%.1f", temperatureX10 / 10.0 * 1.8 + 32);
        else
            row[14] = QVariant(temperatureX10 / 10.0).toString();
        row[MaskColumn] = mask == 1;
        row[16] = WhyNotOpened(whyNoOpen);

        // At least 1, since with a capacity of 0 the loop below would never end. Looping also
        // trims the surplus after the setting was lowered.
        const int capacity = std::max(1, BaseSet.RealTimeRecordCount);
        while (rows.recordCount() >= capacity) {
            rows.first();
            rows.deleteRecord();
        }
        rows.append();
        for (int k = 0; k < ColumnCount; ++k)
            rows.setValue(k, row[k]);
        rows.post();
    } catch (...) {
    }
}
