/*
 * Shows the comparison photos in a grid and passes the button clicks on to the logic object. The
 * logic's rowsChanged signal makes ShowRows rebuild the table, adding the employee's name and the
 * saved mark to each head, and gaugeChanged moves the progress bar. The grid knows photos by their
 * number, which RowOf turns into an index of the logic's list. After a download or a delete the
 * picture of the current row is loaded again.
 */
#include "management/photos/ui/Tfrmphotomang.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/ui/gridview.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>

namespace {
const QString Section = QStringLiteral("frmphotomang");
}

// The field list fixes the positions ShowRows writes to, which differ from the order of the grid
// columns: g_username is field 3 but the third column shown.
Tfrmphotomang::Tfrmphotomang(OperatorInterface &op, const QString &label, QWidget *parent)
    : TPhotoListDialog(Section, QStringLiteral("Photo Manage"),
                       QStringLiteral("id i; g_usercode s20; g_filename s20; g_username s200; g_datetime d; g_saved b"),
                       QStringLiteral("id"), parent),
      logic(op, label)
{
    const auto column = [this](const char *name, const char *caption, const char *field, int width) -> TGridColumn & {
        TGridColumn &c =
            m_model->addColumn({QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(field)});
        c.width = width;
        return c;
    };
    column("cxgrdbclmnGrid1DBTableView1id", "NO", "id", 60);
    column("cxgrdbclmnGrid1DBTableView1g_usercode", "Usercode", "g_usercode", 110);
    column("cxgrdbclmnGrid1DBTableView1g_username", "Username", "g_username", 140);
    column("cxgrdbclmnGrid1DBTableView1g_datetime", "Datetime", "g_datetime", 150);
    column("cxgrdbclmnGrid1DBTableView1g_saved", "Saved", "g_saved", 60);
    // The file name is kept as a hidden column, so its value is in the table without taking room
    // in the grid.
    column("cxgrdbclmnGrid1DBTableView1g_filename", "Time", "g_filename", 160).visible = false;
    m_model->translateCaptions(Section);
    cxgrdbtblvwGrid1->setGridModel(m_model.get());

    connect(btnS_ReadInfo, &QPushButton::clicked, this, &Tfrmphotomang::btnS_ReadInfoClick);
    connect(btnS_ReadFile, &QPushButton::clicked, this, &Tfrmphotomang::btnS_ReadFileClick);
    connect(btnS_Delsel, &QPushButton::clicked, this, &Tfrmphotomang::btnS_DelselClick);
    connect(btnS_Delall, &QPushButton::clicked, this, &Tfrmphotomang::btnS_DelallClick);
    // Both objects live in the window's thread, so the slots run inside the emit and the table is
    // reloaded before the logic continues.
    connect(&logic, &TComparePhotos::rowsChanged, this, &Tfrmphotomang::ShowRows);
    connect(&logic, &TComparePhotos::gaugeChanged, this, &Tfrmphotomang::SetGauge);
}

void Tfrmphotomang::ShowRows()
{
    // The calculated columns: the employee's name and whether the photo is downloaded.
    const QList<TPhotoHead> &rows = logic.rows();
    // Three photos of one employee cost one UserName call and two finds in the hash. The hash
    // lasts for one reload, so the next one looks the names up afresh.
    QHash<qint64, QString> names; // one look-up per employee, however many photos they have
    const auto nameOf = [&](const TPhotoHead &head) {
        const auto known = names.constFind(head.g_usercode);
        if (known != names.constEnd())
            return *known;
        // Without a data module the name stays empty and the photo is still listed.
        const QString name = DM ? logic.UserName(*DM, head) : QString();
        names.insert(head.g_usercode, name);
        return name;
    };
    kbmtbl1.loadRows(static_cast<size_t>(rows.size()), [&](size_t index, DataRow &row) {
        const TPhotoHead &head = rows[static_cast<int>(index)];
        row[0] = head.id;
        // Stored as text because g_usercode is declared as a string field (s20), while the hash
        // above uses the number.
        row[1] = QString::number(head.g_usercode);
        row[2] = head.g_filename;
        row[3] = nameOf(head);
        row[4] = head.g_datetime;
        row[5] = logic.Saved(head);
    });
    m_model->refresh();
}

int Tfrmphotomang::RowOf(const QVariant &key) const
{
    // The id field is an integer here, so the key is compared as a number.
    return IndexOfId(logic.rows(), key.toInt());
}

void Tfrmphotomang::btnS_ReadInfoClick()
{
    logic.ReadInfo();
}

void Tfrmphotomang::btnS_ReadFileClick()
{
    logic.ReadSelected(SelectedRows());
    // The current row's photo may have just arrived, so the picture is looked up again.
    img6load();
}

void Tfrmphotomang::btnS_DelselClick()
{
    logic.DeleteSelected(RowOf(CurrentKey()));
    img6load();
}

void Tfrmphotomang::btnS_DelallClick()
{
    logic.DeleteAll(L_Caption->text(), btnS_Delall->text());
    img6load();
}

void Tfrmphotomang::img6load()
{
    // The current key is turned into a list index first, since the logic finds a photo by its
    // place in the list.
    ShowPicture(logic.img6load(RowOf(CurrentKey())));
}
