/*
 * Lets the operator choose between an SQLite file and a PostgreSQL server and hands the choice
 * over as one TDatabaseForm. Each time the page is shown, the live connection string is split into
 * such a form and spread over the editors. On apply the editors are gathered into a new form,
 * which ApplyDatabaseConnection() acts on, and its result decides whether the program ends. Until
 * then edits live only in the widgets, and showing the page again while connected replaces them.
 */
#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/operatorrights.h"
#include "core/ui/formtranslation.h"
#include "settings/databaseconnection.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/settingspages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The program's database: the SQLite file or a PostgreSQL server.
class TDatabasePage : public TTabPage
{
public:
    // The start state is set before the signals are connected, so the two group boxes have to be
    // brought in line with the radio buttons by hand.
    explicit TDatabasePage(const TPageContext &context) : TTabPage(context)
    {
        setObjectName(QStringLiteral("TabSheet16"));
        auto *layout = new QGridLayout(this);
        RB_A = NamedRadio("RB_A", "SQLite", this);
        RB_S = NamedRadio("RB_S", "PostgreSQL", this);
        // This happens before the toggled connection exists and therefore enables or disables
        // nothing; the setEnabled(false) on GroupBox29 below supplies the matching state.
        RB_A->setChecked(true);
        layout->addWidget(RB_A, 0, 0);

        GroupBox28 = Named(new QGroupBox(QStringLiteral("SQLite 数据库文件"), this), "GroupBox28");
        auto *fileRow = new QHBoxLayout(GroupBox28);
        fileRow->addWidget(NamedLabel("LabelDbFile", "SQLite 文件：", GroupBox28));
        DB_1 = NamedEdit("DB_1", 0, GroupBox28);
        // The path can't be typed: it comes from chooseFile() or from the current connection.
        DB_1->setReadOnly(true);
        fileRow->addWidget(DB_1, 1);
        SpeedButton4 = NamedButton("SpeedButton4", "...", GroupBox28);
        fileRow->addWidget(SpeedButton4);
        layout->addWidget(GroupBox28, 1, 0, 1, 2);

        layout->addWidget(RB_S, 2, 0);
        GroupBox29 = Named(new QGroupBox(QStringLiteral("PostgreSQL 服务器"), this), "GroupBox29");
        auto *form = new QFormLayout(GroupBox29);
        DB_6 = Named(new QComboBox(GroupBox29), "DB_6");
        DB_6->addItems(ServerProviderNames());
        form->addRow(NamedLabel("LabelDbProvider", "提供程序：", GroupBox29), DB_6);
        DB_2 = NamedEdit("DB_2", 0, GroupBox29);
        DB_2->setText(QStringLiteral("(local)"));
        form->addRow(NamedLabel("LabelDbServer", "服务器 IP:", GroupBox29), DB_2);
        DB_3 = NamedEdit("DB_3", 0, GroupBox29);
        form->addRow(NamedLabel("LabelDbUser", "用户名:", GroupBox29), DB_3);
        DB_4 = NamedEdit("DB_4", 0, GroupBox29);
        DB_4->setEchoMode(QLineEdit::Password);
        form->addRow(NamedLabel("LabelDbPassword", "密码:", GroupBox29), DB_4);
        DB_5 = NamedEdit("DB_5", 0, GroupBox29);
        form->addRow(NamedLabel("LabelDbName", "数据库名:", GroupBox29), DB_5);
        // Matches RB_A being checked at the start. Without it the server fields would be open
        // until the first change of choice.
        GroupBox29->setEnabled(false);
        layout->addWidget(GroupBox29, 3, 0, 1, 2);

        Button5 = NamedButton("Button5", "应用", this);
        layout->addWidget(Button5, 4, 1, Qt::AlignRight);
        layout->setRowStretch(5, 1);
        layout->setColumnStretch(1, 1);

        // Listening to RB_A alone is enough. Both radio buttons have the page as parent and
        // exclude each other, so choosing RB_S also toggles RB_A, with file false.
        connect(RB_A, &QRadioButton::toggled, this, [this](bool file) {
            GroupBox28->setEnabled(file);
            GroupBox29->setEnabled(!file);
        });
        connect(SpeedButton4, &QPushButton::clicked, this, [this] { chooseFile(); });
        connect(Button5, &QPushButton::clicked, this, [this] { apply(); });
    }

    void pageShown() override
    {
        // The entries are named in the language of the moment.
        const int provider = std::max(DB_6->currentIndex(), 0);
        // clear() resets the index to -1, which is why the provider was saved first and is put
        // back after the refill. Entries are matched by position, so this relies on
        // ServerProviderNames() keeping its order in every language.
        DB_6->clear();
        DB_6->addItems(ServerProviderNames());
        DB_6->setCurrentIndex(provider);
        TDM *dm = context().dm;
        if (!dm || !dm->connected())
            return;
        // Reached only with an open connection; otherwise the earlier return leaves the fields as
        // they were. Checking the radio button also switches the group boxes through the toggled
        // signal, while a button that is already checked emits nothing and the boxes stay right.
        const TDatabaseForm form = DatabaseFormFor(dm->connectionString());
        (form.server ? RB_S : RB_A)->setChecked(true);
        DB_1->setText(form.file);
        DB_6->setCurrentIndex(form.provider);
        DB_2->setText(form.host);
        DB_3->setText(form.user);
        DB_4->setText(form.password);
        DB_5->setText(form.catalog);
    }

    void retranslate() override { TranslateControls(this, QStringLiteral("FrmMain")); }

private:
    // The dialog starts in the folder of the file shown: for /data/a.db it opens in /data. An
    // empty answer leaves the old path, and a chosen file becomes current only through apply().
    void chooseFile()
    {
        const QString file = context().op->ChooseOpenFile(
            QString(),
            TranslateText(QStringLiteral("Resource"), QStringLiteral("OpenDialogFilter"), QStringLiteral("SQLite file (*.db)")),
            QFileInfo(DB_1->text()).absolutePath());
        if (!file.isEmpty())
            DB_1->setText(QFileInfo(file).absoluteFilePath());
    }

    void apply()
    {
        // All fields are gathered whichever radio button is checked, those of the disabled box
        // too; form.server tells which set counts.
        TDatabaseForm form;
        form.server = RB_S->isChecked();
        form.file = DB_1->text();
        form.provider = DB_6->currentIndex();
        form.host = DB_2->text();
        form.user = DB_3->text();
        form.password = DB_4->text();
        form.catalog = DB_5->text();
        const TDatabaseApplyResult result = ApplyDatabaseConnection(*context().dm, *context().op, LoginUser, form);
        // The host is read back from the form after the call, so that the editor shows it as the
        // call left it.
        DB_2->setText(form.host);
        if (result.endProgram)
            frame().endProgram();
    }

    QRadioButton *RB_A, *RB_S;
    QGroupBox *GroupBox28, *GroupBox29;
    QLineEdit *DB_1, *DB_2, *DB_3, *DB_4, *DB_5;
    QComboBox *DB_6;
    QPushButton *SpeedButton4, *Button5;
};

} // namespace

// The class is local to this unit, so other code creates the page here and sees it only as a
// TTabPage.
TTabPage *CreateDatabasePage(const TPageContext &context)
{
    return new TDatabasePage(context);
}
