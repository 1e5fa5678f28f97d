/*
 * Shows the temperature records in a grid and passes the button clicks on to the logic object. A
 * click hands over the chosen type or the selected rows; the logic talks to the terminal and
 * answers with rowsChanged and gaugeChanged, which reload the table and move the progress bar. The
 * grid knows records by id, while the logic takes list indexes, so RowOf translates between the
 * two. After a download or a delete the picture is loaded again.
 */
#include "management/photos/ui/TFrmphotomang2.h"

#include "core/settings.h"
#include "core/ui/gridview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString FormSection = QStringLiteral("Frmphotomang2");
}

// The field list sets the column numbers that ShowRows fills, so both have to change together. The
// base constructor runs first, which is why its buttons, top row and model can be used here.
TFrmphotomang2::TFrmphotomang2(OperatorInterface &op, TerminalFrameExchange &exchange, const QString &photoFolder,
                               QWidget *parent)
    : TPhotoListDialog(FormSection, QStringLiteral("Photo Manage"),
                       QStringLiteral("id s16; g_datetime d; g_temp f; g_type i; g_masktype i"), QStringLiteral("id"), parent),
      logic(op, exchange, photoFolder)
{
    auto *typeLabel = new QLabel(QStringLiteral("Record Type"), this);
    typeLabel->setObjectName(QStringLiteral("Label1"));
    C_type = new QComboBox(this);
    C_type->setObjectName(QStringLiteral("C_type"));
    C_type->setMinimumWidth(200);
    C_type->addItems(RecordTypeItems());
    TopRow()->addWidget(typeLabel);
    TopRow()->addWidget(C_type);
    TopRow()->addStretch();

    // Returns the new column, so that a text function can be attached in the same statement.
    const auto column = [this](const char *name, const char *caption, const char *field, int width) -> TGridColumn & {
        TGridColumn &c =
            m_model->addColumn({QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(field)});
        c.width = width;
        return c;
    };
    column("cxgrdbclmnGrid1DBTableView1id", "NO", "id", 150);
    column("cxgrdbclmnGrid1DBTableView1g_datetime", "DateTime", "g_datetime", 150);
    // The table keeps plain Celsius; the unit is looked up each time the text is made, so the
    // stored value does not depend on the setting.
    column("cxgrdbclmnGrid1DBTableView1g_temp", "Temperature", "g_temp", 90).text = [](const TGridRow &row) {
        return TemperatureText(row.value(QStringLiteral("g_temp")).toDouble(), BaseSet.IsFahrenheit);
    };
    column("cxgrdbclmnGrid1DBTableView1g_type", "Type", "g_type", 80).text = [](const TGridRow &row) {
        return RecordTypeText(row.value(QStringLiteral("g_type")).toInt());
    };
    column("cxgrdbclmnGrid1DBTableView1g_masktype", "Mask", "g_masktype", 80).text = [](const TGridRow &row) {
        return MaskText(row.value(QStringLiteral("g_masktype")).toInt());
    };
    m_model->translateCaptions(FormSection);
    cxgrdbtblvwGrid1->setGridModel(m_model.get());

    connect(btnS_ReadInfo, &QPushButton::clicked, this, &TFrmphotomang2::btnS_ReadInfoClick);
    connect(btnS_ReadFile, &QPushButton::clicked, this, &TFrmphotomang2::btnS_ReadFileClick);
    connect(btnS_Delsel, &QPushButton::clicked, this, &TFrmphotomang2::btnS_DelselClick);
    connect(btnS_Delall, &QPushButton::clicked, this, &TFrmphotomang2::btnS_DelallClick);
    connect(&logic, &TTemperaturePhotos::rowsChanged, this, &TFrmphotomang2::ShowRows);
    connect(&logic, &TTemperaturePhotos::gaugeChanged, this, &TFrmphotomang2::SetGauge);
}

void TFrmphotomang2::FormShow()
{
    TPhotoListDialog::FormShow();
    // The language file's record types replace the designed ones; the first is chosen.
    C_type->clear();
    C_type->addItems(RecordTypeItems());
    C_type->setCurrentIndex(0);
}

void TFrmphotomang2::ShowRows()
{
    const QList<TTemperatureRecordRow> &rows = logic.rows();
    // The numbers follow the field list of the constructor: id, g_datetime, g_temp, g_type,
    // g_masktype.
    kbmtbl1.loadRows(static_cast<size_t>(rows.size()), [&](size_t index, DataRow &row) {
        const TTemperatureRecordRow &r = rows[static_cast<int>(index)];
        row[0] = r.id;
        row[1] = r.g_datetime;
        row[2] = r.g_temp;
        row[3] = r.g_type;
        row[4] = r.g_masktype;
    });
    m_model->refresh();
}

int TFrmphotomang2::RowOf(const QVariant &key) const
{
    return IndexOfId(logic.rows(), key.toString());
}

void TFrmphotomang2::btnS_ReadInfoClick()
{
    // currentIndex is -1 when nothing is chosen; that becomes 0, all records.
    logic.C_type = std::max(0, C_type->currentIndex());
    logic.ReadInfo();
}

void TFrmphotomang2::btnS_ReadFileClick()
{
    logic.ReadSelected(SelectedRows());
    img6load();
}

void TFrmphotomang2::btnS_DelselClick()
{
    // With no current record nothing is sent to the terminal, but the picture is still brought up
    // to date below.
    if (const int row = RowOf(CurrentKey()); row >= 0)
        logic.DeleteSelected(row);
    img6load();
}

void TFrmphotomang2::btnS_DelallClick()
{
    // The operator is asked with the texts on screen: the window's caption as the title and the
    // button's label as the question.
    logic.DeleteAll(L_Caption->text(), btnS_Delall->text());
    img6load();
}

void TFrmphotomang2::img6load()
{
    // Without a current row the index is -1, the logic returns an empty path, and ShowPicture
    // clears the picture.
    ShowPicture(logic.img6load(RowOf(CurrentKey())));
}
