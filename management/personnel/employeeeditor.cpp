/*
 * Holds one employee's record while it is edited, checks it and writes it to Userinfo. StartAdd or
 * StartModify fills m_record and sets the mode, ValueRows and ApplyValueRows carry part of the
 * record to and from a list of rows, and Save validates it, inserts or updates by mode and then
 * stores newly enrolled templates. A successful Save leaves the mode at Modify, so adding another
 * employee needs PrepareNew first. Exit belongs at the end: it removes fingerprints left under an
 * id that was never saved. The flags object carries the enrolment results between these calls.
 */
#include "management/personnel/employeeeditor.h"

#include "core/datehelpers.h"
#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"
#include "management/enrolment/enrolledtemplates.h"
#include "management/enrolment/faceenrolment.h"
#include "management/personnel/employeelist.h"
#include "management/personnel/employeesheet.h"
#include "management/personnel/personneltexts.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>

namespace {

// A stored date as "yyyy-MM-dd"; empty for none or the zero date.
QString StoredDate(const QVariant &value)
{
    // Ten characters are exactly "yyyy-MM-dd", so a time part behind the date is cut off before
    // the comparison with the zero date.
    const QString text = DbText(value).left(10);
    if (text.isEmpty() || text == ZeroDate().toString(QStringLiteral("yyyy-MM-dd")))
        return {};
    return text;
}

// A value-list date row: "yyyy-MM-dd" when it reads as a date, else empty (no date).
QString RowDate(const QString &text)
{
    const QDate date = ParseDateText(text.trimmed());
    return date.isValid() && date != ZeroDate() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString OtherInfoText(const QVariant &value)
{
    // Counterpart of StoreRow, which writes this column as UTF-8 bytes. A column that comes back
    // as text goes through DbText instead.
    return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : DbText(value);
}

} // namespace

QString RememberedFieldName(TRememberedField field)
{
    // Enumerators count from 0 and the stored names from 1, so value 0 is "Field1". The names are
    // keys in DefineField: reordering the enumeration would attach stored values to other fields.
    return QStringLiteral("Field%1").arg(static_cast<int>(field) + 1);
}

// A value counts only when a comma ends it, which is how JoinCustomValues writes the text. "a,b,"
// with a count of 3 gives "a", "b" and an empty value. Values beyond the count are ignored, and
// the result always has count entries when count is not negative.
QStringList SplitCustomValues(const QString &otherInfo, int count)
{
    QStringList values;
    QString rest = otherInfo;
    while (values.size() < count) {
        const int comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            break;
        values << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    while (values.size() < count)
        values << QString();
    return values;
}

QString JoinCustomValues(const QStringList &values)
{
    QString text;
    // The comma follows every value, the last one too: "x" and an empty value become "x,,".
    // Without the last comma the split would lose the final value.
    for (const QString &v : values)
        text += v.trimmed() + QLatin1Char(',');
    return text;
}

TEmployeeEditor::TEmployeeEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user)
    : m_dm(dm), m_op(op), m_user(user), m_customFields(CustomFieldNames(dm))
{
}

void TEmployeeEditor::InformMessage(const char *key, const char *defaultText)
{
    m_op.Inform(MsgBoxCaption, PersonnelMessage(key, defaultText), InfoPicture::Information);
}

bool TEmployeeEditor::Exists(const QString &sql, const QVariantMap &values)
{
    TQuery q(&m_dm);
    q.setSql(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setParam(it.key(), it.value());
    // A query that cannot be opened gives false, just as an empty result does; callers cannot tell
    // the two apart.
    return q.open() && !q.isEmpty();
}

QString TEmployeeEditor::NextEmployeeId()
{
    QSqlQuery q(m_dm.database());
    // The maximum is taken over a numeric expression because ids are handled as text, and as text
    // "9" would rank above "10".
    if (!q.exec(QStringLiteral("select max(%1) as mid from Userinfo").arg(NumericIdOrder(m_dm.kind(), QStringLiteral("Userid"))))
        || !q.next())
        return QStringLiteral("1");
    bool ok = false;
    const qint64 highest = q.value(0).toLongLong(&ok);
    // On an empty table max() still returns one row, holding NULL, so the value is tested as well
    // as the conversion. A highest id of 41 gives "42", no employees give "1". The number is only
    // a proposal and is not reserved; Save checks it again.
    return ok && !q.value(0).isNull() ? QString::number(highest + 1) : QStringLiteral("1");
}

bool TEmployeeEditor::MayShowPassword() const
{
    return HasPower(4, 9, m_user);
}

void TEmployeeEditor::StartAdd(int deptId)
{
    m_mode = Mode::Add;
    m_record = TEmployeeRecord();
    m_record.userId = NextEmployeeId();
    // A new employee's number starts out equal to the id.
    m_record.userCode = m_record.userId;
    m_record.deptId = deptId;
    m_record.customValues = SplitCustomValues(QString(), m_customFields.size());
    // Results of an earlier enrolment must not be saved under this employee.
    flags.clearEnrolment();
}

bool TEmployeeEditor::StartModify(const QString &userId)
{
    TQuery q(&m_dm);
    q.setSql(QStringLiteral("select * from Userinfo where Userid = :id"));
    q.setParam(QStringLiteral("id"), userId);
    if (!q.open() || q.isEmpty())
        return false;
    const auto text = [&q](const char *field) { return DbText(q.fieldByName(QString::fromLatin1(field)).value()); };
    const auto number = [&q](const char *field) { return q.fieldByName(QString::fromLatin1(field)).value().toInt(); };
    // The row is collected in a local record and assigned at the end, so a missing row or a failed
    // query leaves the record, mode and flags untouched.
    TEmployeeRecord r;
    r.userId = text("Userid");
    // An employee without a number of his own is shown with his id, the same substitution StoreRow
    // makes when saving.
    r.userCode = text("UserCode").isEmpty() ? r.userId : text("UserCode");
    r.name = text("Name");
    r.cardnum = text("Cardnum");
    r.pwd = text("Pwd");
    r.deptId = number("Deptid");
    // Any stored value other than 3 is read as 1. The admin group has a meaning only together with
    // 3: a stored group of 20 then becomes 16, and without 3 the group is 0.
    r.mgFlag = number("MgFlag") == 3 ? 3 : 1;
    r.adminGroup = r.mgFlag == 3 ? qBound(0, number("admingroupid"), 16) : 0;
    r.userFlag = qBound(0, number("UserFlag"), 3);
    r.isAtt = number("IsAtt") != 0;
    r.isOverTime = number("Isovertime") != 0;
    r.isRest = number("Isrest") != 0;
    const QVariant storedClassFlag = q.fieldByName(QStringLiteral("ClassFlag")).value();
    // NULL is tested separately because toInt() would turn it into 0, which is a valid flag. NULL
    // and unknown values such as 7 both become 1.
    const int classFlag = storedClassFlag.isNull() ? 1 : storedClassFlag.toInt();
    r.classFlag = classFlag == 0 || classFlag == 2 ? classFlag : 1;
    r.accessFrom = StoredDate(q.fieldByName(QStringLiteral("accessfrom")).value());
    r.accessTo = StoredDate(q.fieldByName(QStringLiteral("accessto")).value());
    r.birthday = StoredDate(q.fieldByName(QStringLiteral("Birthday")).value());
    r.employDate = StoredDate(q.fieldByName(QStringLiteral("EmployDate")).value());
    r.sex = text("Sex");
    r.duty = text("Duty");
    r.telephone = text("Telephone");
    r.address = text("Address");
    r.nation = text("Nation");
    r.polity = text("Polity");
    r.educated = text("Educated");
    r.specialty = text("Specialty");
    r.mobile = text("Mobile");
    r.nativePlace = text("NativePlace");
    r.idCard = text("IDCard");
    // The list is cut or filled to the number of fields defined now, so text stored under a
    // different number of fields still lines up from the first one.
    r.customValues = SplitCustomValues(OtherInfoText(q.fieldByName(QStringLiteral("OtherInfo")).value()), m_customFields.size());
    r.picture = q.fieldByName(QStringLiteral("Picture")).value().toByteArray();
    m_record = r;
    m_mode = Mode::Modify;
    flags.clearEnrolment();
    return true;
}

bool TEmployeeEditor::HasFinger(int finger)
{
    // Looks at stored fingerprints only; one that is still held in flags is not found.
    return Exists(QStringLiteral("select Userid from UserFinger where Userid = :id and Fingerid = :f"),
                  {{QStringLiteral("id"), m_record.userId}, {QStringLiteral("f"), finger}});
}

QList<TValueRow> TEmployeeEditor::ValueRows() const
{
    // The order is a contract with ApplyValueRows, which reads rows by position and not by
    // caption: 0 to 5 are fixed and custom fields start at 6. Adding or moving a row means
    // changing both methods.
    QList<TValueRow> rows{
        {EditorText("L_xb.Caption", "性别:"), m_record.sex},
        {EditorText("L_gzzw.Caption", "工作职务:"), m_record.duty},
        {EditorText("L_lxdh.Caption", "联系电话:"), m_record.telephone},
        {EditorText("L_csrq.Caption", "出生日期:"), m_record.birthday},
        {EditorText("L_pyrq.Caption", "聘用日期:"), m_record.employDate},
        {EditorText("L_lxdz.Caption", "联系地址:"), m_record.address},
    };
    for (int i = 0; i < m_customFields.size(); ++i)
        rows.push_back({m_customFields[i], m_record.customValues.value(i)});
    return rows;
}

void TEmployeeEditor::ApplyValueRows(const QList<TValueRow> &rows)
{
    // A row that is not there reads as empty, so a list that is too short clears the remaining
    // fields instead of leaving them as they were.
    const auto value = [&rows](int i) { return i < rows.size() ? rows[i].value.trimmed() : QString(); };
    // The texts are cut to a fixed number of characters after trimming, without telling the
    // operator.
    m_record.sex = value(0).left(10);
    m_record.duty = value(1).left(50);
    m_record.telephone = value(2).left(20);
    // Text that cannot be read as a date clears the field.
    m_record.birthday = RowDate(value(3));
    m_record.employDate = RowDate(value(4));
    m_record.address = value(5).left(150);
    m_record.customValues.clear();
    // Rebuilt from the field names and not from the rows, so the count stays right: with two
    // custom fields, rows 6 and 7 are read and later ones are ignored.
    for (int i = 0; i < m_customFields.size(); ++i)
        m_record.customValues << value(6 + i);
}

QStringList TEmployeeEditor::RememberedValues(TRememberedField field)
{
    // The list starts with an empty entry, so it is never empty itself, even when the query fails.
    QStringList values{QString()};
    TQuery q(&m_dm);
    q.setSql(QStringLiteral("select FieldValue from DefineField where Fieldname = :name order by Fieldid"));
    q.setParam(QStringLiteral("name"), RememberedFieldName(field));
    if (q.open())
        for (q.first(); !q.eof(); q.next())
            values << q.value(0).toString();
    return values;
}

bool TEmployeeEditor::IdLeft(const QString &id)
{
    const QString text = id.trimmed();
    // An empty id passes here so that the operator can leave the field; Save is what refuses it.
    if (text.isEmpty())
        return true;
    if (text.startsWith(QLatin1Char('0'))) {
        InformMessage("Msg159", "人员编号首位不能是0，请重新输入！");
        return false;
    }
    if (Exists(QStringLiteral("select Userid from Userinfo where Userid = :id"), {{QStringLiteral("id"), text}})) {
        InformMessage("Msg84", "输入的人员编号已经存在，请重新输入！");
        return false;
    }
    return true;
}

bool TEmployeeEditor::CardLeft(const QString &card)
{
    const QString text = card.trimmed();
    if (text.isEmpty())
        return true;
    // The employee's own row is left out, otherwise an unchanged card would be reported as taken.
    if (Exists(QStringLiteral("select Userid from Userinfo where Cardnum = :card and Userid <> :id"),
               {{QStringLiteral("card"), text}, {QStringLiteral("id"), m_record.userId.trimmed()}})) {
        InformMessage("Msg160", "输入的卡号已经存在，请重新输入！");
        return false;
    }
    return true;
}

bool TEmployeeEditor::CodeTaken(const QString &code)
{
    // Leaves out the row with the record's own id, so keeping one's number is allowed. While
    // adding, a row that already has this id is left out too, which is why Save tests the id
    // separately.
    return Exists(QStringLiteral("select Userid from Userinfo where UserCode = :code and Userid <> :id"),
                  {{QStringLiteral("code"), code}, {QStringLiteral("id"), m_record.userId.trimmed()}});
}

bool TEmployeeEditor::CodeLeft(const QString &code)
{
    const QString text = code.trimmed();
    if (text.isEmpty())
        return true;
    if (CodeTaken(text)) {
        InformMessage("Msg84", "输入的人员编号已经存在，请重新输入！");
        return false;
    }
    return true;
}

// The save's words for a number in use: the message without its final "！".
void TEmployeeEditor::InformNumberTaken()
{
    QString text = PersonnelMessage("Msg84", "输入的人员编号已经存在，请重新输入！");
    if (text.endsWith(QChar(0xFF01)))
        text.chop(1);
    m_op.Inform(MsgBoxCaption, text, InfoPicture::Information);
}

void TEmployeeEditor::RememberTypedValues()
{
    const std::pair<TRememberedField, QString> typed[] = {
        {TRememberedField::Duty, m_record.duty},           {TRememberedField::Educated, m_record.educated},
        {TRememberedField::Specialty, m_record.specialty}, {TRememberedField::Nation, m_record.nation},
        {TRememberedField::Polity, m_record.polity},
    };
    // One statement serves all five fields; only its parameters change in the loop.
    TQuery insert(&m_dm);
    insert.setSql(QStringLiteral("insert into DefineField(Fieldname, FieldValue) values(:name, :value)"));
    for (const auto &[field, value] : typed) {
        const QString text = value.trimmed();
        // Only exact matches count as known. The list is read again for each field that has text,
        // and its leading empty entry plays no part because empty text is skipped first.
        if (text.isEmpty() || RememberedValues(field).contains(text))
            continue;
        insert.setParam(QStringLiteral("name"), RememberedFieldName(field));
        insert.setParam(QStringLiteral("value"), text.left(100));
        // The result is not used: a suggestion that cannot be stored does not hold up the save.
        insert.execSql();
    }
}

bool TEmployeeEditor::StoreRow(QString *error)
{
    const TEmployeeRecord &r = m_record;
    TQuery q(&m_dm);
    // This text is both the update's set list and the source of the insert, where it is taken
    // apart at ", " and "=". Each pair must keep exactly that form, including the blank at the end
    // of each string piece.
    const QString columns = QStringLiteral(
        "UserCode=:code, Name=:name, Sex=:sex, Pwd=:pwd, Deptid=:dept, Nation=:nation, Birthday=:birthday, "
        "EmployDate=:employ, Telephone=:tel, Duty=:duty, NativePlace=:native, IDCard=:idcard, Address=:addr, "
        "Mobile=:mobile, Educated=:educated, Polity=:polity, Specialty=:specialty, IsAtt=:isatt, Isovertime=:isover, "
        "Isrest=:isrest, MgFlag=:mgflag, Cardnum=:card, Picture=:picture, UserFlag=:userflag, Groupid=1, "
        "OtherInfo=:other, admingroupid=:admingroup, accessfrom=:from, accessto=:to");
    if (m_mode == Mode::Add) {
        // The same columns as an insert: names before the "=", values after it.
        QStringList names{QStringLiteral("Userid"), QStringLiteral("ClassFlag")},
            values{QStringLiteral(":id"), QStringLiteral(":classflag")};
        // "Sex=:sex" gives the name Sex and the value :sex, and "Groupid=1" gives Groupid and the
        // literal 1. Names and values are appended together, so both lists keep the same order.
        for (const QString &pair : columns.split(QStringLiteral(", "))) {
            names << pair.section(QLatin1Char('='), 0, 0);
            values << pair.section(QLatin1Char('='), 1);
        }
        q.setSql(QStringLiteral("insert into Userinfo(%1) values(%2)")
                     .arg(names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
        // ClassFlag is written only when the row is created. The update has no such placeholder
        // and leaves the stored flag as it is.
        q.setParam(QStringLiteral("classflag"), r.classFlag);
    } else {
        q.setSql(QStringLiteral("update Userinfo set ") + columns + QStringLiteral(" where Userid=:id"));
    }
    q.setParam(QStringLiteral("id"), r.userId);
    q.setParam(QStringLiteral("code"), r.userCode.isEmpty() ? r.userId : r.userCode);
    q.setParam(QStringLiteral("name"), r.name);
    q.setParam(QStringLiteral("sex"), r.sex);
    q.setParam(QStringLiteral("pwd"), r.pwd);
    q.setParam(QStringLiteral("dept"), r.deptId);
    q.setParam(QStringLiteral("nation"), r.nation);
    q.setParam(QStringLiteral("birthday"), DateOrNull(r.birthday));
    q.setParam(QStringLiteral("employ"), DateOrNull(r.employDate));
    q.setParam(QStringLiteral("tel"), r.telephone);
    q.setParam(QStringLiteral("duty"), r.duty);
    q.setParam(QStringLiteral("native"), r.nativePlace);
    q.setParam(QStringLiteral("idcard"), r.idCard);
    q.setParam(QStringLiteral("addr"), r.address);
    q.setParam(QStringLiteral("mobile"), r.mobile);
    q.setParam(QStringLiteral("educated"), r.educated);
    q.setParam(QStringLiteral("polity"), r.polity);
    q.setParam(QStringLiteral("specialty"), r.specialty);
    q.setParam(QStringLiteral("isatt"), r.isAtt);
    q.setParam(QStringLiteral("isover"), r.isOverTime);
    q.setParam(QStringLiteral("isrest"), r.isRest);
    q.setParam(QStringLiteral("mgflag"), r.mgFlag == 3 ? 3 : 1);
    q.setParam(QStringLiteral("card"), r.cardnum);
    // An empty picture is stored as a NULL of the byte array type, not as a value of zero length.
    q.setParam(QStringLiteral("picture"), r.picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.picture));
    q.setParam(QStringLiteral("userflag"), r.userFlag);
    q.setParam(QStringLiteral("other"), JoinCustomValues(r.customValues).toUtf8());
    // The same rule as on loading: without the manager flag 3 no group is stored, whatever the
    // record holds.
    q.setParam(QStringLiteral("admingroup"), r.mgFlag == 3 ? r.adminGroup : 0);
    q.setParam(QStringLiteral("from"), DateOrNull(r.accessFrom));
    q.setParam(QStringLiteral("to"), DateOrNull(r.accessTo));
    const bool ok = q.execSql();
    // Callers that show no database message may pass null for error.
    if (!ok && error)
        *error = q.lastError();
    return ok;
}

bool TEmployeeEditor::AddDefaultShift(const QString &userId, const QDate &from)
{
    QSqlQuery q(m_dm.database());
    // If several shifts are marked as default, the one with the lowest Schid is taken; without one
    // nothing is added and the result is false.
    if (!q.exec(QStringLiteral("select Schid from Schedule where IsDefault = 1 order by Schid")) || !q.next())
        return false;
    const int schid = q.value(0).toInt();
    TQuery insert(&m_dm);
    // The assignment gets a fixed distant end date, so it applies from the given day on without
    // being renewed.
    insert.setSql(
        QStringLiteral("insert into Usershift(userid, Schid, BeginDate, EndDate) values(:id, :schid, :begin, '2099-12-31')"));
    insert.setParam(QStringLiteral("id"), userId);
    insert.setParam(QStringLiteral("schid"), schid);
    insert.setParam(QStringLiteral("begin"), from.toString(QStringLiteral("yyyy-MM-dd")));
    return insert.execSql();
}

QDate TEmployeeEditor::DefaultShiftStart() const
{
    const QDate employed = QDate::fromString(m_record.employDate, QStringLiteral("yyyy-MM-dd"));
    // An empty or unreadable employment date makes the shift start today.
    return employed.isValid() ? employed : QDate::currentDate();
}

TEmployeeEditor::SaveResult TEmployeeEditor::Save(bool *continueAdding)
{
    // Set first so that every early return leaves the caller with a definite no.
    if (continueAdding)
        *continueAdding = false;
    TEmployeeRecord &r = m_record;
    r.userId = r.userId.trimmed();
    r.name = r.name.trimmed();
    // The id is the field to blame unless a later check names another one; the checks for name and
    // number change it just before they refuse.
    m_refusedField = Field::Id;
    if (r.userId.isEmpty()) {
        InformMessage("Msg83", "人员编号不能为空，请输入！");
        return SaveResult::Refused;
    }
    if (r.userId.startsWith(QLatin1Char('0'))) {
        InformMessage("Msg159", "人员编号首位不能是0，请重新输入！");
        return SaveResult::Refused;
    }
    if (!ValidEmployeeId(r.userId)) {
        m_op.Inform(MsgBoxCaption, EditorText("IdDigits", "考勤号只能是1到12位数字！"), InfoPicture::Information);
        return SaveResult::Refused;
    }
    if (r.name.isEmpty()) {
        m_refusedField = Field::Name;
        InformMessage("Msg87", "人员姓名不能为空，请输入！");
        return SaveResult::Refused;
    }
    // customValues is joined with commas by StoreRow, so this check must come before anything is
    // written.
    for (const QString &value : r.customValues)
        if (value.contains(QLatin1Char(','))) {
            // Values are kept separated by commas: one inside a value would move every later field.
            m_op.Inform(MsgBoxCaption, EditorText("CustomComma", "自定义字段的值不能包含逗号！"), InfoPicture::Information);
            return SaveResult::Refused;
        }
    // Kept in a local because m_mode is switched to Modify before the end, where the result still
    // depends on how the save began.
    const bool adding = m_mode == Mode::Add;
    // An employee's number is his alone, whichever way it came (typed, or his id when left empty).
    if (CodeTaken(r.userCode.trimmed().isEmpty() ? r.userId : r.userCode.trimmed())) {
        m_refusedField = Field::Code;
        InformNumberTaken();
        return SaveResult::Refused;
    }
    // Runs only once the checks above have passed, so values from a record they refuse do not
    // reach the suggestion lists.
    RememberTypedValues();

    if (adding) {
        // The id needs its own test because CodeTaken skips the row with this id. A failed insert
        // takes the same way out and shows the same message, so no error text is requested.
        if (Exists(QStringLiteral("select Userid from Userinfo where Userid = :id"), {{QStringLiteral("id"), r.userId}})
            || !StoreRow(nullptr)) {
            InformNumberTaken();
            return SaveResult::Refused;
        }
        WriteOperatorLog(m_user.ID, PersonnelResource("WriteOPLog15", "增加员工") + r.userId);
        // Only class flag 1 gets a shift, and only on adding. The result is not used: the employee
        // stays saved even if there is no default shift.
        if (r.classFlag == 1)
            AddDefaultShift(r.userId, DefaultShiftStart());
    } else {
        QString error;
        if (!StoreRow(&error)) {
            m_op.Inform(MsgBoxCaption, error, InfoPicture::Failure);
            return SaveResult::Failed;
        }
    }

    // Templates are stored only after the employee's row, so a save that was refused or failed
    // writes none of them.
    StorePhotoFaceTemplate(r.userId, flags);
    if (flags.enro) {
        // The two fingerprints are independent: either can be new without the other, and they go
        // to places 0 and 1.
        if (flags.enro1)
            SaveUserTemplate(0, r.userId, flags.templates);
        if (flags.enro2)
            SaveUserTemplate(1, r.userId, flags.templates);
        flags.ViewFPFlag = true;
    }
    if (flags.enroFace) {
        // The kind of face template follows the terminal of the current session: a type beginning
        // with "UKTA" stores 11, any other type 10.
        SaveUserTemplate(DeviceSession().terminal.MType.startsWith(QLatin1String("UKTA")) ? 11 : 10, r.userId, flags.templates);
        flags.ViewFPFlag = true;
    }
    // Only a changed employee with fresh templates leads to the question. A new employee is never
    // offered the upload here, nor is a change to the text fields alone.
    if (!adding && (flags.enro || flags.enroFace || flags.enroFace2)) {
        // The question is the upload button's caption as the main window shows it.
        QString question = RibbonCaption(QStringLiteral("S_UpFP"));
        // An empty caption or the bare key means that no caption was found, so the translated text
        // with its default is used instead.
        if (question.isEmpty() || question == QLatin1String("S_UpFP"))
            question = TranslateText(QStringLiteral("FrmMain"), QStringLiteral("S_UpFP.Caption"), QString::fromUtf8("上传指纹"));
        if (m_op.Confirm(SureBoxCaption, question))
            RunOnEmployeeTerminals(m_dm, doUploadUsersWithTemplates, {r.userId}, m_op, m_user);
    }
    // The row now exists: a second Save updates it instead of inserting it again, and Exit no
    // longer treats its fingerprints as leftovers.
    m_mode = Mode::Modify;
    if (adding) {
        // A caller that passes null is not asked whether to continue, and the result is still
        // Added.
        if (continueAdding)
            *continueAdding = m_op.Confirm(SureBoxCaption, PersonnelMessage("Msg100", "保存人员成功，是否继续添加人员！"));
        return SaveResult::Added;
    }
    return SaveResult::Modified;
}

void TEmployeeEditor::PrepareNew()
{
    // Copied before the reset because the next employee takes over the department, the attendance
    // settings and the class flag; everything else starts afresh.
    const TEmployeeRecord kept = m_record;
    m_mode = Mode::Add;
    m_record = TEmployeeRecord();
    m_record.deptId = kept.deptId;
    m_record.isAtt = kept.isAtt;
    m_record.isOverTime = kept.isOverTime;
    m_record.isRest = kept.isRest;
    m_record.classFlag = kept.classFlag;
    // Unlike StartAdd, no id is proposed here; with the field left empty, Save would refuse the
    // record.
    m_record.userId.clear();
    m_record.customValues = SplitCustomValues(QString(), m_customFields.size());
    flags.clearEnrolment();
    // Fingerprints, faces and a template made from a photo belong to the previous employee and
    // would otherwise be stored for the next one.
    DiscardPhotoFaceTemplate();
}

void TEmployeeEditor::Exit()
{
    DiscardPhotoFaceTemplate();
    const QString id = m_record.userId.trimmed();
    // Only an unfinished addition can leave fingerprints without an employee; after a successful
    // Save the mode is Modify and nothing is deleted.
    if (m_mode != Mode::Add || id.isEmpty())
        return;
    // The id typed while adding may belong to an existing employee, whose fingerprints must stay.
    if (Exists(QStringLiteral("select Userid from Userinfo where Userid = :id"), {{QStringLiteral("id"), id}}))
        return;
    TQuery q(&m_dm);
    // Example: fingers were stored under the new id 57 and the editor is closed without a save. No
    // Userinfo row has 57, so its fingerprints go and cannot turn up with a later employee of that
    // id.
    q.setSql(QStringLiteral("delete from UserFinger where Userid = :id"));
    q.setParam(QStringLiteral("id"), id);
    q.execSql();
}
