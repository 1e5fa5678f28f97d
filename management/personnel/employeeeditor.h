#pragma once
// The employee editor's logic (the dialog TFrmEditUser wires its controls to it): a new employee or
// an existing one as a plain record, the value list of personal and custom fields, the remembered
// input values of five fields (DefineField), the checks on leaving a field and on saving, the save
// with photo, enrolled templates and default shift, the offer to upload a changed employee to his
// terminals, "new employee" and exit.
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "management/enrolment/enrolmentview.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// One employee as the editor shows and stores him. Dates are "yyyy-MM-dd" or empty for no date.
struct TEmployeeRecord
{
    QString userId, userCode, name, cardnum, pwd;
    int deptId = 1;
    int mgFlag = 1;     // 1 ordinary, 3 administrator
    int adminGroup = 0; // 0 to 16, only for administrators
    int userFlag = 0;   // verification mode 0 to 3
    bool isAtt = true, isOverTime = true, isRest = true;
    int classFlag = 1; // 0 no shift, 1 normal shift, 2 automatic; written only when adding
    QString accessFrom, accessTo, birthday, employDate;
    QString sex, duty, telephone, address;
    // Passed on unchanged.
    QString nation, polity, educated, specialty, mobile, nativePlace, idCard;
    QStringList customValues; // one per custom field, in order
    QByteArray picture;       // JPEG; empty for none
};

// The editor's limits.
inline constexpr int EmployeeIdLength = 12;
inline constexpr int EmployeeCodeLength = 20;
inline constexpr int EmployeeNameLength = 50;
inline constexpr int CardNumberLength = 10;
inline constexpr int PasswordLength = 6;

// One row of the value list: its caption and the text shown.
struct TValueRow
{
    QString caption;
    QString value;
};

// The five fields whose typed values are remembered, by DefineField.Fieldname.
enum class TRememberedField { Duty, Educated, Specialty, Nation, Polity };
QString RememberedFieldName(TRememberedField field); // "Field1" ... "Field5"

// The custom values of an OtherInfo text: the text before each "," in turn, for at most `count`
// fields; a last value without its comma is not a value.
QStringList SplitCustomValues(const QString &otherInfo, int count);
// Each trimmed value followed by ",": a, "" and c give "a,,c,".
QString JoinCustomValues(const QStringList &values);

class TEmployeeEditor
{
public:
    enum class Mode { Add = 0, Modify = 1 };
    enum class SaveResult { Refused, Failed, Added, Modified };
    // The field a refused save points the operator to.
    enum class Field { Id, Code, Name };

    TEmployeeEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    Mode mode() const { return m_mode; }
    TEmployeeRecord &record() { return m_record; }
    const QStringList &customFields() const { return m_customFields; }
    TEnrolmentFlags flags;

    // Add mode: the next number, today's dates unset, the given department (the personnel tab's).
    void StartAdd(int deptId);
    // Modify mode on a stored employee; false when there is none.
    bool StartModify(const QString &userId);
    // The highest numeric employee id plus 1; "1" when there is none.
    QString NextEmployeeId();
    // Whether the operator may see the password's digits (personnel rights, "Show Password").
    bool MayShowPassword() const;
    // Fingers 0 and 1 stored for the employee ("第一枚指纹", "第二枚指纹").
    bool HasFinger(int finger);

    // The value list: sex, duty, telephone, birth date, employ date, address, then the custom fields.
    QList<TValueRow> ValueRows() const;
    // Moves the rows back into the record; a date row that does not read as a date leaves no date.
    void ApplyValueRows(const QList<TValueRow> &rows);
    // The values remembered for a field, in the table's order, after an empty first item.
    QStringList RememberedValues(TRememberedField field);

    // The checks on leaving a field: false (and the message) when the text is refused.
    bool IdLeft(const QString &id);
    bool CardLeft(const QString &card);
    bool CodeLeft(const QString &code);

    // "保存". After an add the editor is in modify mode on the new employee; `continueAdding` says
    // whether the operator wants the next one ("保存人员成功，是否继续添加人员！").
    SaveResult Save(bool *continueAdding = nullptr);
    // The field to correct after a save that was refused.
    Field refusedField() const { return m_refusedField; }
    // "新增人员": the next new employee; department, the three check boxes and the shift choice stay.
    void PrepareNew();
    // "退出": a face template made from a photo and not saved is dropped; in add mode, templates stored
    // under a number that is no employee are removed.
    void Exit();

    // The default shift (Schedule.IsDefault) from `from` to 2099-12-31; false when there is none.
    bool AddDefaultShift(const QString &userId, const QDate &from);
    // The day a new employee's default shift starts: his employment date when it is set, else today.
    // Days before it are no working days of his.
    QDate DefaultShiftStart() const;

private:
    void InformMessage(const char *key, const char *defaultText);
    bool Exists(const QString &sql, const QVariantMap &values);
    bool CodeTaken(const QString &code);
    void InformNumberTaken();
    bool StoreRow(QString *error);
    void RememberTypedValues();

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    Mode m_mode = Mode::Add;
    Field m_refusedField = Field::Id;
    TEmployeeRecord m_record;
    QStringList m_customFields;
};
