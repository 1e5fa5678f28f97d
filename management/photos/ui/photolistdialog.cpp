/*
 * Builds the window the photo dialogs share: a table with its grid, a picture, a progress bar and
 * four buttons. A derived dialog names the fields and the key, adds its columns, connects the
 * buttons and supplies RowOf and img6load. Selected keys pass through RowOf to become indexes of
 * the derived dialog's own list, and a click in the grid calls img6load, which hands a path to
 * ShowPicture.
 */
#include "management/photos/ui/photolistdialog.h"

#include "core/ui/gridview.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TPhotoListDialog::TPhotoListDialog(const QString &name, const QString &caption, const QString &fields, const QString &key,
                                   QWidget *parent)
    : TCaptionDialog(name, caption, QSize(940, 600), true, parent)
{
    // The same key field serves the table's index and the grid model, so the keys given to RowOf
    // are values of that field.
    kbmtbl1.defineFields(fields);
    kbmtbl1.addIndex(QStringLiteral("PKey"), key);
    kbmtbl1.setIndexName(QStringLiteral("PKey"));
    kbmtbl1.createDataSet();
    m_model = std::make_unique<TGridModel>(&kbmtbl1);
    m_model->setKeyField(key);

    auto *body = m_body = new QWidget(this);
    body->setObjectName(QStringLiteral("pnlBody"));
    // At 940 by 600 this gives a body of 924 by 556. resizeEvent repeats these numbers, so change
    // both together.
    body->setGeometry(8, 36, width() - 16, height() - 44);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_topRow = new QHBoxLayout;
    layout->addLayout(m_topRow);

    auto *middle = new QHBoxLayout;
    cxgrdbtblvwGrid1 = new TGridView(body);
    cxgrdbtblvwGrid1->setObjectName(QStringLiteral("cxgrdbtblvwGrid1"));
    // The grid takes the spare width, as the picture beside it has a fixed size.
    middle->addWidget(cxgrdbtblvwGrid1, 1);
    img6 = new QLabel(body);
    img6->setObjectName(QStringLiteral("img6"));
    img6->setProperty("tag", 1); // shows a picture, never a caption
    img6->setFixedSize(300, 400);
    img6->setAlignment(Qt::AlignCenter);
    img6->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(img6, 0, Qt::AlignTop);
    layout->addLayout(middle, 1);

    gPB_1 = new QProgressBar(body);
    gPB_1->setObjectName(QStringLiteral("gPB_1"));
    gPB_1->setRange(0, 1);
    gPB_1->setValue(0);
    gPB_1->setTextVisible(true);
    layout->addWidget(gPB_1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Takes the pointer by reference, so the call fills the member that derived dialogs connect
    // to.
    const auto button = [&](QPushButton *&b, const char *objectName, const char *text) {
        b = new QPushButton(QString::fromLatin1(text), body);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setMinimumWidth(170);
        buttons->addWidget(b);
    };
    button(btnS_ReadInfo, "btnS_ReadInfo", "Get image information");
    button(btnS_ReadFile, "btnS_ReadFile", "Get selected images");
    button(btnS_Delsel, "btnS_Delsel", "Delete selected images");
    button(btnS_Delall, "btnS_Delall", "Delete all images");
    layout->addLayout(buttons);

    cxgrdbtblvwGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // img6load is virtual and is called at click time, so the derived dialog's version runs.
    connect(cxgrdbtblvwGrid1, &QAbstractItemView::clicked, this, [this] { img6load(); });
}

void TPhotoListDialog::resizeEvent(QResizeEvent *event)
{
    // Below the caption bar, inside the one-pixel edges.
    if (m_body)
        m_body->setGeometry(8, 36, width() - 16, height() - 44);
    TCaptionDialog::resizeEvent(event);
}

// Keys without a row are left out, so the result holds no -1. If the second of three keys is no
// longer listed, the other two still come back.
QList<int> TPhotoListDialog::SelectedRows() const
{
    QList<int> selected;
    for (const QVariant &key : SelectedKeys())
        if (const int row = RowOf(key); row >= 0)
            selected << row;
    return selected;
}

QVariantList TPhotoListDialog::SelectedKeys() const
{
    return m_model->selectedKeys();
}

QVariant TPhotoListDialog::CurrentKey() const
{
    return m_model->currentKey();
}

void TPhotoListDialog::ShowPicture(const QString &path)
{
    QPixmap picture;
    // An empty path and a file that cannot be loaded end alike: no picture, and no remembered
    // path.
    if (path.isEmpty() || !picture.load(path)) {
        img6->clear();
        m_shownPicture.clear();
        return;
    }
    // The proportions are kept within the 300 by 400 label: a 600 by 400 photo is drawn at 300 by
    // 200.
    img6->setPixmap(picture.scaled(img6->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_shownPicture = path;
}

void TPhotoListDialog::SetGauge(int position, int maximum)
{
    // A maximum of 0 would make the bar an endless busy indicator.
    gPB_1->setRange(0, std::max(1, maximum));
    gPB_1->setValue(std::clamp(position, 0, std::max(1, maximum)));
}
