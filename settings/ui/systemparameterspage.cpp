/*
 * Shows the system parameters and passes the operator's changes to the settings logic. The
 * constructor builds the group boxes and then connects their signals; pageShown() fills the
 * controls from the stored settings each time. Communication and download values travel as one
 * structure when their apply button is pressed, while the two closing checks are saved as soon as
 * they are toggled. Custom fields and value lists go through m_fields and m_values, and the lists
 * on screen change only after those report Done.
 */
#include "core/language.h"
#include "core/operatorrights.h"
#include "core/settings.h"
#include "devicecomm/recordexport.h"
#include "core/ui/formlayout.h"
#include "core/ui/formtranslation.h"
#include "devicecomm/devicestate.h"
#include "platform/appdir.h"
#include "settings/systemparameters.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/settingspages.h"
#include "settings/ui/timeeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>

namespace {

// Adding items to an empty combo makes the first one current, so a combo made here from a
// non-empty list starts at index 0.
QComboBox *NamedCombo(const char *name, const QStringList &items, QWidget *parent)
{
    auto *box = Named(new QComboBox(parent), name);
    box->addItems(items);
    return box;
}

// The title is read as UTF-8, so the Chinese literals need this source file to be stored in that
// encoding.
QGroupBox *Group(const char *name, const char *title, QWidget *parent)
{
    return Named(new QGroupBox(QString::fromUtf8(title), parent), name);
}

// Both ends are included when the step reaches them: Numbers(200, 500, 50) gives the seven items
// 200, 250, 300 and so on to 500. The step must be positive or the loop does not end; a start
// above the end gives an empty list.
QStringList Numbers(int from, int to, int step = 1)
{
    QStringList items;
    for (int n = from; n <= to; n += step)
        items << QString::number(n);
    return items;
}

// The system parameters: custom employee fields, communication, scheduled download and export, the
// backup at exit and what closing the window does (chk1, written to Att.ini at once).
class TSystemParametersPage : public TTabPage
{
public:
    // Both context.dm and context.op are dereferenced at once, so neither may be null.
    explicit TSystemParametersPage(const TPageContext &context) : TTabPage(context)
    {
        setObjectName(QStringLiteral("TabSheet6"));
        m_fields = std::make_unique<TCustomFields>(*context.dm, *context.op);
        m_values = std::make_unique<TFieldValueLists>(*context.dm, *context.op);
        // The box functions run while this table is being built, in the order written, and each
        // sets the member pointers of its own controls.
        auto *layout = Place(new QGridLayout(this), {{customFieldsBox(), 0, 0, 2, 1},
                                                     {communicationBox(), 0, 1},
                                                     {downloadBox(), 0, 2, 2, 1},
                                                     {closingChecks(), 1, 1},
                                                     {valueListsBox(), 2, 0}});
        layout->setRowStretch(2, 1);
        layout->setColumnStretch(2, 1);
        // Comes last because it connects through the control pointers set above. It also means
        // that filling the combos during construction triggers none of the handlers.
        wire();
    }

    // Reloads the controls from the settings every time the page comes up, so values that were
    // changed but not applied are dropped.
    void pageShown() override
    {
        const TCommParameters comm = CommParametersFromSettings();
        // The three delays are stored as positions in their lists, not as seconds or milliseconds:
        // item 2 of C_ComDelay shows 3 seconds, and item 3 of C_485Delay shows 350 milliseconds.
        C_ComDelay->setCurrentIndex(comm.comDelayItem);
        C_NetDelay->setCurrentIndex(comm.netDelayItem);
        C_485Delay->setCurrentIndex(comm.rs485Item);
        C_Port->setText(comm.port);
        CB_timezone->setChecked(comm.timezone);
        CB_Fahrenheit->setChecked(comm.fahrenheit);
        CB_temperature->setChecked(comm.temperature);
        CB_Mask->setChecked(comm.mask);
        const TDownloadExport download = DownloadExportFromSettings();
        for (int n = 0; n < 5; ++n)
            E_Alarm[n]->setText(download.times[n]);
        CB_AutoExport->setChecked(download.enableExport);
        E_Path->setText(download.exportPath);
        C_LenNumber->setCurrentIndex(download.lenNumber);
        C_FormatTime->setCurrentText(download.formatTime);
        CB_Status->setChecked(download.enableStatus);
        C_LenStatus->setCurrentIndex(download.lenStatus);
        CB_Clientid->setChecked(download.enableSensorId);
        C_LenClientid->setCurrentIndex(download.lenSensorId);
        // The named separators in the language of the moment.
        C_Separator->clear();
        // The blank entry comes first, so a stored separator of 0 selects it and 1 selects the
        // first caption. Clearing the list also loses the current index, which is why it is set
        // again after the items are added.
        C_Separator->addItems(QStringList{QString()} + SeparatorCaptions());
        C_Separator->setCurrentIndex(download.separator);
        {
            // Both checks save on toggled, so without the blockers showing the stored state would
            // write it straight back. The braces end the blocking before the rest of the page is
            // filled.
            const QSignalBlocker quiet(C_BackupDB), quiet2(chk1);
            C_BackupDB->setChecked(BaseSet.AutoBackupDB);
            chk1->setChecked(MinimiseOnClose());
        }
        showFields();
        // Going back to the first field would otherwise run showValues() through
        // currentIndexChanged and read a value list each time the page opens.
        const QSignalBlocker quiet(C_Field);
        C_Field->setCurrentIndex(0);
    }

    // Leaves the separator captions to pageShown(), which rebuilds that list.
    void retranslate() override { TranslateControls(this, QStringLiteral("FrmMain")); }

private:
    // Custom employee fields.
    QGroupBox *customFieldsBox()
    {
        grp5 = Group("grp5", "自定义字段设置", this);
        L_CustomField = Named(new QListWidget(grp5), "L_CustomField");
        E_NewField = NamedEdit("E_NewField", CustomFieldNameLength, grp5);
        S_AddField = NamedButton("S_AddField", "增加", grp5);
        S_DelField = NamedButton("S_DelField", "删除", grp5);
        S_ClearField = NamedButton("S_ClearField", "清除", grp5);
        Place(new QGridLayout(grp5),
              {{L_CustomField, 0, 0, 4, 1}, {E_NewField, 0, 1}, {S_AddField, 1, 1}, {S_DelField, 2, 1}, {S_ClearField, 3, 1}});
        return grp5;
    }

    // Communication.
    QGroupBox *communicationBox()
    {
        GroupBox3 = Group("GroupBox3", "通讯参数", this);
        // The list position is what gets stored, so changing a range or step here changes the
        // meaning of settings already saved.
        C_ComDelay = NamedCombo("C_ComDelay", Numbers(1, 5), GroupBox3);
        C_NetDelay = NamedCombo("C_NetDelay", Numbers(1, 10), GroupBox3);
        C_485Delay = NamedCombo("C_485Delay", Numbers(200, 500, 50), GroupBox3);
        C_Port = NamedEdit("C_Port", 6, GroupBox3);
        AcceptNumberKeys(C_Port, true);
        auto *comm = new QFormLayout(GroupBox3);
        AddRows(comm, {{"LabelComDelay", "串口通讯的超时时间（单位：秒）", C_ComDelay},
                       {"LabelNetDelay", "网络通讯的超时时间（单位：秒）", C_NetDelay},
                       {"Label485Delay", "RS485通讯的延时时间（单位：毫秒）", C_485Delay},
                       {"LabelNetPort", "网络通讯端口", C_Port}});
        CB_timezone = NamedCheck("CB_timezone", "Enable Timezone", GroupBox3);
        CB_Fahrenheit = NamedCheck("CB_Fahrenheit", "Enable Fahrenheit", GroupBox3);
        CB_temperature = NamedCheck("CB_temperature", "Display Temperature", GroupBox3);
        CB_Mask = NamedCheck("CB_Mask", "Display Mask", GroupBox3);
        Button1 = NamedButton("Button1", "应用", GroupBox3);
        // The list type is spelled out because check boxes and a button have different pointer
        // types, from which the loop could not deduce a common one.
        for (QWidget *row : std::initializer_list<QWidget *>{CB_timezone, CB_Fahrenheit, CB_temperature, CB_Mask, Button1})
            comm->addRow(row);
        return GroupBox3;
    }

    // Scheduled download and export.
    QGroupBox *downloadBox()
    {
        GroupBox4 = Group("GroupBox4", "定时下载记录", this);
        auto *alarms = new QHBoxLayout;
        for (int n = 0; n < 5; ++n) {
            // Object names count from 1 while the array counts from 0: E_Alarm[0] is named
            // E_Alarm1 and E_Alarm[4] is E_Alarm5.
            const QByteArray name = "E_Alarm" + QByteArray::number(n + 1);
            E_Alarm[n] = new TTimeEditor(name.constData(), TTimeEditor::Places::Free, GroupBox4);
            alarms->addWidget(E_Alarm[n]);
        }
        alarms->addStretch();
        // The member pointers are assigned inside the table itself, so E_Path is set only once
        // this statement has run.
        Place(new QGridLayout(GroupBox4),
              {{NamedLabel("LabelAlarms", "下载时间：", GroupBox4), 0, 0},
               {alarms, 0, 1, 1, 2},
               {CB_AutoExport = NamedCheck("CB_AutoExport", "下载记录完成后，自动导出到文本文件", GroupBox4), 1, 0, 1, 3},
               {E_Path = NamedEdit("E_Path", 0, GroupBox4), 2, 0, 1, 2},
               {S_SelPath = NamedButton("S_SelPath", "...", GroupBox4), 2, 2},
               {exportItemsBox(), 3, 0, 1, 3},
               {Button2 = NamedButton("Button2", "应用", GroupBox4), 4, 2}});
        // The path can be changed only through choosePath(), which makes sure it ends in a slash.
        E_Path->setReadOnly(true);
        return GroupBox4;
    }

    // What the export writes of each record, and how.
    QGroupBox *exportItemsBox()
    {
        // Takes GroupBox4 as its parent, so downloadBox() has to create that box before calling
        // this.
        GroupBox5 = Group("GroupBoxExportItems", "导出项目及格式", GroupBox4);
        CB_Number = NamedCheck("CB_Number", "考勤号", GroupBox5);
        CB_Time = NamedCheck("CB_Time", "时间", GroupBox5);
        CB_Status = NamedCheck("CB_Status", "状态", GroupBox5);
        CB_Clientid = NamedCheck("CB_Clientid", "终端编号", GroupBox5);
        // The number and the time belong to every exported record. Their boxes are ticked and
        // locked, and applyDownload() does not read them.
        for (QCheckBox *always : {CB_Number, CB_Time}) {
            always->setChecked(true);
            always->setEnabled(false);
        }
        // This list and the two other length lists start at 0 and go up by 1, so position and
        // length are the same number: item 8 means length 8. Starting one at another value would
        // break that.
        C_LenNumber = NamedCombo("C_LenNumber", Numbers(0, 10), GroupBox5);
        C_FormatTime = NamedCombo("C_FormatTime",
                                  {QStringLiteral("yyyy-mm-dd hh:mm:ss"), QStringLiteral("yyyymmddhhmmss"),
                                   QStringLiteral("dd-mm-yyyy hh:mm:ss"), QStringLiteral("ddmmyyyyhhmmss"), QString()},
                                  GroupBox5);
        // Lets the operator type a format of their own, and lets pageShown() show a stored one
        // that is not in the list: setCurrentText() on a combo that is not editable ignores text
        // it cannot find.
        C_FormatTime->setEditable(true);
        C_LenStatus = NamedCombo("C_LenStatus", Numbers(0, 5), GroupBox5);
        C_LenClientid = NamedCombo("C_LenClientid", Numbers(0, 8), GroupBox5);
        C_Separator = NamedCombo("C_Separator", QStringList{QString()} + SeparatorCaptions(), GroupBox5);
        // The status and terminal-number rows stand in the order [CommSetting] ExportOrder gives.
        const int statusRow = BaseSet.ExportOrder == 1 ? 3 : 2;
        const struct
        {
            QCheckBox *item; // none for the separator
            const char *label, *text;
            QComboBox *format;
            int row;
        } rows[] = {{CB_Number, "LabelLenNumber", "长度：", C_LenNumber, 0},
                    {CB_Time, "LabelFormatTime", "格式：", C_FormatTime, 1},
                    {CB_Status, "LabelLenStatus", "长度：", C_LenStatus, statusRow},
                    {CB_Clientid, "LabelLenClientid", "长度：", C_LenClientid, 5 - statusRow},
                    {nullptr, "LabelSeparator", "分隔符：", C_Separator, 4}};
        auto *items = new QGridLayout(GroupBox5);
        for (const auto &r : rows) {
            // The separator has no check box, so its first column stays empty.
            if (r.item)
                items->addWidget(r.item, r.row, 0);
            items->addWidget(NamedLabel(r.label, r.text, GroupBox5), r.row, 1);
            items->addWidget(r.format, r.row, 2);
        }
        return GroupBox5;
    }

    // The backup at exit and what closing the window does.
    QLayout *closingChecks()
    {
        // The checks are children of the page itself, since a layout cannot be a widget's parent.
        return VBox({C_BackupDB = NamedCheck("C_BackupDB", "退出程序时，自动备份数据库。", this),
                     chk1 = NamedCheck("chk1", "关闭时最小化到托盘", this), TBoxItem::Stretch()});
    }

    // The value lists of five employee fields: the form has them, nothing shows them.
    QGroupBox *valueListsBox()
    {
        GroupBox1 = Group("GroupBox1", "人员字段内容编辑", this);
        C_Field = NamedCombo("C_Field",
                             {QStringLiteral("职务"), QStringLiteral("学历"), QStringLiteral("专业"), QStringLiteral("民族"),
                              QStringLiteral("政治面貌")},
                             GroupBox1);
        E_NewValue = NamedEdit("E_NewValue", CustomFieldNameLength, GroupBox1);
        L_Field = Named(new QListWidget(GroupBox1), "L_Field");
        S_AddValue = NamedButton("S_AddValue", "增加", GroupBox1);
        S_DelValue = NamedButton("S_DelValue", "删除", GroupBox1);
        S_ClearValue = NamedButton("S_ClearValue", "清除", GroupBox1);
        Place(new QGridLayout(GroupBox1), {{C_Field, 0, 0},
                                           {E_NewValue, 1, 0},
                                           {L_Field, 2, 0, 3, 1},
                                           {S_AddValue, 2, 1},
                                           {S_DelValue, 3, 1},
                                           {S_ClearValue, 4, 1}});
        // Hidden but still fully built, because wire() and pageShown() use its controls without
        // testing for null.
        GroupBox1->hide();
        return GroupBox1;
    }

    // Runs once, after every box exists. The page is the context object of each connection, so the
    // handlers go away with it.
    void wire()
    {
        connect(Button1, &QPushButton::clicked, this, [this] { applyComm(); });
        connect(Button2, &QPushButton::clicked, this, [this] { applyDownload(); });
        connect(S_SelPath, &QPushButton::clicked, this, [this] { choosePath(); });
        connect(C_BackupDB, &QCheckBox::toggled, this, [](bool on) { SaveAutoBackup(on); });
        connect(chk1, &QCheckBox::toggled, this, [](bool on) { SaveMinimiseOnClose(on); });
        connect(S_AddField, &QPushButton::clicked, this, [this] { addField(); });
        connect(E_NewField, &QLineEdit::returnPressed, this, [this] { addField(); });
        // The field is deleted by its row number, so the list must keep the same order as
        // m_fields->Names(). With no current row the number passed is -1.
        connect(S_DelField, &QPushButton::clicked, this, [this] {
            if (m_fields->Delete(L_CustomField->currentRow()) == TActionOutcome::Done)
                showFields();
        });
        connect(S_ClearField, &QPushButton::clicked, this, [this] {
            if (m_fields->Clear() == TActionOutcome::Done)
                showFields();
        });
        // Value lists are numbered from 1 and combo entries from 0, hence the + 1 here and in the
        // other value handlers: the first field is list 1, the fifth is list 5.
        connect(C_Field, &QComboBox::currentIndexChanged, this, [this] { showValues(); });
        connect(S_AddValue, &QPushButton::clicked, this, [this] { addValue(); });
        connect(E_NewValue, &QLineEdit::returnPressed, this, [this] { addValue(); });
        connect(S_DelValue, &QPushButton::clicked, this, [this] {
            // currentItem() is null when nothing is selected, so it is tested before its text is
            // read.
            if (L_Field->currentItem()
                && m_values->Delete(C_Field->currentIndex() + 1, L_Field->currentItem()->text()) == TActionOutcome::Done)
                showValues();
        });
        connect(S_ClearValue, &QPushButton::clicked, this, [this] {
            if (m_values->Clear(C_Field->currentIndex() + 1) == TActionOutcome::Done)
                showValues();
        });
    }

    // Gathers the whole group into one structure, so a single call handles all of its values
    // together.
    void applyComm()
    {
        TCommParameters values;
        values.comDelayItem = C_ComDelay->currentIndex();
        values.netDelayItem = C_NetDelay->currentIndex();
        values.rs485Item = C_485Delay->currentIndex();
        values.port = C_Port->text();
        values.timezone = CB_timezone->isChecked();
        values.fahrenheit = CB_Fahrenheit->isChecked();
        values.temperature = CB_temperature->isChecked();
        values.mask = CB_Mask->isChecked();
        // The port change is passed in as a callback, because only the page can reach the frame
        // that carries it out.
        ApplyCommParameters(*context().op, LoginUser, values, GroupBox3->title(),
                            [this](int port) { return frame().changeLibraryPort(port); });
        // Shows the port now in force whatever the outcome was, so a typed port that was not taken
        // over does not stay on screen.
        C_Port->setText(QString::number(BaseSet.NetPort));
    }

    void applyDownload()
    {
        TDownloadExport values;
        // For a masked editor text() leaves out the blank places but keeps the colon, so an editor
        // with nothing entered reads as ":" and not as an empty string.
        for (int n = 0; n < 5; ++n)
            values.times[n] = E_Alarm[n]->text();
        values.enableExport = CB_AutoExport->isChecked();
        values.exportPath = E_Path->text();
        values.lenNumber = C_LenNumber->currentIndex();
        values.formatTime = C_FormatTime->currentText();
        values.enableStatus = CB_Status->isChecked();
        values.lenStatus = C_LenStatus->currentIndex();
        values.enableSensorId = CB_Clientid->isChecked();
        values.lenSensorId = C_LenClientid->currentIndex();
        values.separator = C_Separator->currentIndex();
        const TActionOutcome outcome =
            ApplyDownloadExport(*context().op, LoginUser, values, GroupBox4->title(), DeviceSession().events.armDownloadTimer);
        // Export is switched on but no folder is chosen: the focus goes to the path to show what
        // is missing. After other refusals it stays where it was, and the entries are kept.
        if (outcome == TActionOutcome::Refused && values.enableExport && values.exportPath.isEmpty())
            E_Path->setFocus();
        // Puts the times back as they stand in the structure after the call, so the editors agree
        // with what was applied. On any other outcome the operator's own input stays.
        if (outcome == TActionOutcome::Done)
            for (int n = 0; n < 5; ++n)
                E_Alarm[n]->setText(values.times[n]);
    }

    // Only fills in the path box; the folder is not stored until Button2 applies the group.
    void choosePath()
    {
        QString folder = context().op->ChooseFolder(
            TranslateText(QStringLiteral("Resource"), QStringLiteral("SelectDir"), QStringLiteral("请选择")),
            AppDir() + QStringLiteral("Text"));
        // An empty result means no folder was chosen, and the earlier path stays.
        if (folder.isEmpty())
            return;
        // Ends the path in exactly one added slash when it has none: "C:/Text" becomes "C:/Text/",
        // while "C:/" stays as it is.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        E_Path->setText(folder);
    }

    // Reads the names again from m_fields, which keeps the rows in step with the row numbers that
    // Delete() takes.
    void showFields()
    {
        L_CustomField->clear();
        L_CustomField->addItems(m_fields->Names());
    }

    // Serves both the button and the Return key. The text is kept or cleared depending on why the
    // name was not added.
    void addField()
    {
        const QString name = E_NewField->text();
        const TActionOutcome outcome = m_fields->Add(name);
        if (outcome == TActionOutcome::Done) {
            // Appending the name saves reading the whole list again.
            L_CustomField->addItem(name);
            E_NewField->clear();
        } else if (outcome == TActionOutcome::Refused && !name.contains(QLatin1Char(','))) {
            // A refused name is cleared unless it contains a comma: "A,B" stays so that it can be
            // corrected. Outcomes other than Done and Refused leave the text alone too.
            E_NewField->clear();
        }
        E_NewField->setFocus();
    }

    // Also drops a half-typed value, since it was meant for the field shown before.
    void showValues()
    {
        E_NewValue->clear();
        L_Field->clear();
        L_Field->addItems(m_values->Values(C_Field->currentIndex() + 1));
    }

    // Unlike addField(), this clears the input whatever the outcome, so a refused value has to be
    // typed again.
    void addValue()
    {
        const QString value = E_NewValue->text();
        if (m_values->Add(C_Field->currentIndex() + 1, value) == TActionOutcome::Done)
            L_Field->addItem(value);
        E_NewValue->clear();
        E_NewValue->setFocus();
    }

    // Created in the constructor and owned by the page; the handlers use them without a null test.
    std::unique_ptr<TCustomFields> m_fields;
    std::unique_ptr<TFieldValueLists> m_values;
    // These pointers have no value until the box functions have run, so nothing may use them
    // earlier. The widgets belong to their Qt parents and are not deleted here.
    QGroupBox *grp5, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox1;
    QListWidget *L_CustomField, *L_Field;
    QLineEdit *E_NewField, *C_Port, *E_Path, *E_NewValue;
    // Holds TTimeEditor objects through their base class, so the page uses text() and setText() on
    // them, not timeText().
    QLineEdit *E_Alarm[5];
    QPushButton *S_AddField, *S_DelField, *S_ClearField, *Button1, *Button2, *S_SelPath, *S_AddValue, *S_DelValue, *S_ClearValue;
    QComboBox *C_ComDelay, *C_NetDelay, *C_485Delay, *C_LenNumber, *C_FormatTime, *C_LenStatus, *C_LenClientid, *C_Separator,
        *C_Field;
    QCheckBox *CB_timezone, *CB_Fahrenheit, *CB_temperature, *CB_Mask, *CB_AutoExport, *CB_Number, *CB_Time, *CB_Status,
        *CB_Clientid, *C_BackupDB, *chk1;
};

} // namespace

TTabPage *CreateSystemParametersPage(const TPageContext &context)
{
    return new TSystemParametersPage(context);
}
