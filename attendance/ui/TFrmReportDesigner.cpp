/*
 * Shows one report template three ways, as a tree, a property table and a scaled page, all redrawn
 * from m_model and from the selection in m_band and m_object. A gesture first changes the
 * selection or the model, and then the views are filled again, so no view keeps state of its own
 * that must be merged back. Filling the tree and the table fires the same signals as the operator
 * does, and m_filling tells the handlers to ignore those. The page view reads the window's model
 * and selection directly, and turns millimetres into pixels for drawing and back again for
 * dragging.
 */
#include "attendance/ui/TFrmReportDesigner.h"

#include "attendance/report/reportpainter.h"
#include "core/language.h"
#include "core/ui/formtranslation.h"
#include "core/operatorinterface.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString DesignerSection = QStringLiteral("FrmReportDesigner");

// The key is plain Latin-1, but the default caption is Chinese and must be read as UTF-8.
QString DesignerText(const char *key, const char *defaultText)
{
    return TranslateText(DesignerSection, QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Tree items carry what they stand for.
enum ItemRole { KindRole = Qt::UserRole + 1, BandKindRole, GroupRole, IndexRole };
// Counting starts at 1, so an item without a KindRole reads as 0 and is treated by the tree's
// handler like the report node.
enum ItemKind { ReportItem = 1, BandItem, ObjectItem };

constexpr double HandlePx = 6; // the sizing handle at an object's lower right corner

QString KindCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::Title: return DesignerText("BandTitle", "报表标题");
    case BandKind::PageHeader: return DesignerText("BandPageHeader", "页眉");
    case BandKind::GroupHeader: return DesignerText("BandGroupHeader", "分组头");
    case BandKind::Data: return DesignerText("BandData", "数据");
    case BandKind::GroupFooter: return DesignerText("BandGroupFooter", "分组尾");
    case BandKind::Summary: return DesignerText("BandSummary", "报表合计");
    case BandKind::PageFooter: return DesignerText("BandPageFooter", "页脚");
    }
    return {};
}

// The band tree's and the page's label of a band: its kind, and for a group its number and condition.
QString BandCaption(const TReportDesignModel &model, const TBandRef &band)
{
    if (band.Kind != BandKind::GroupHeader && band.Kind != BandKind::GroupFooter)
        return KindCaption(band.Kind);
    const auto &groups = model.Template().Groups;
    // A group number outside the template's list gives an empty condition instead of reading past
    // the vector.
    const QString condition =
        band.Group >= 0 && size_t(band.Group) < groups.size() ? groups[size_t(band.Group)].Condition : QString();
    // Groups count from 0 in the model and from 1 on screen, so group 0 is labelled 1. The
    // condition is filled in last, so a percent sign with a digit inside it is not taken for a
    // place to fill.
    return QStringLiteral("%1 %2: %3").arg(KindCaption(band.Kind)).arg(band.Group + 1).arg(condition);
}

} // namespace

TFrmReportDesigner::TFrmReportDesigner(TReportTemplate report, QStringList fields, Preparer prepare, OperatorInterface &op,
                                       QWidget *parent)
    : QDialog(parent), m_model(std::move(report)), m_fields(std::move(fields)), m_prepare(std::move(prepare)), m_op(op)
{
    setObjectName(QStringLiteral("FrmReportDesigner"));
    setWindowTitle(QString::fromUtf8("报表设计"));
    // Its frame included, the window fits the smallest screen the program supports.
    resize(QSize(1280, 700).boundedTo(screen()->availableGeometry().size()));

    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    // The buttons stand in the toolbar in the order of these calls, mixed with the combo boxes
    // added between them.
    const auto button = [&](QPushButton *&b, const char *name, const char *caption) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        tools->addWidget(b);
    };
    CB_Band = new QComboBox(this);
    CB_Band->setObjectName(QStringLiteral("CB_Band"));
    // Group headers and footers are left out of the list because groups are added by AddGroup,
    // which needs a condition. The kind is stored as the item's data, where the B_AddBand handler
    // reads it back, so the order of the entries may change freely.
    for (const BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::Data, BandKind::Summary, BandKind::PageFooter})
        CB_Band->addItem(KindCaption(kind), int(kind));
    tools->addWidget(CB_Band);
    button(B_AddBand, "B_AddBand", "添加区域");
    CB_Field = new QComboBox(this);
    CB_Field->setObjectName(QStringLiteral("CB_Field"));
    CB_Field->addItems(m_fields);
    // The operator may type a name that is not in the list; AddFieldObject and AddGroup read the
    // text, not the index, and leave it to the model to refuse it.
    CB_Field->setEditable(true);
    CB_Field->setMinimumWidth(140);
    tools->addWidget(CB_Field);
    button(B_AddField, "B_AddField", "添加字段");
    button(B_AddGroup, "B_AddGroup", "添加分组");
    button(B_AddText, "B_AddText", "添加文本");
    button(B_Delete, "B_Delete", "删除");
    tools->addStretch(1);
    button(B_Save, "B_Save", "保存");
    button(B_Cancel, "B_Cancel", "取消");
    layout->addLayout(tools);

    auto *split = new QSplitter(this);
    TreeBands = new QTreeWidget(split);
    TreeBands->setObjectName(QStringLiteral("TreeBands"));
    TreeBands->setHeaderHidden(true);
    PageControl1 = new QTabWidget(split);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ScrollDesign = new QScrollArea;
    ScrollDesign->setObjectName(QStringLiteral("TabDesign"));
    ScrollDesign->setBackgroundRole(QPalette::Dark);
    // The page view must exist before the Rebuild at the end of the constructor, which resizes and
    // repaints it.
    m_view = new TDesignPageView(*this, ScrollDesign);
    ScrollDesign->setWidget(m_view);
    auto *previewScroll = new QScrollArea;
    previewScroll->setObjectName(QStringLiteral("TabPreview"));
    previewScroll->setBackgroundRole(QPalette::Dark);
    PreviewImage = new QLabel;
    PreviewImage->setProperty("tag", 1); // shows the preview, not a caption
    previewScroll->setWidget(PreviewImage);
    // The label keeps its own size and the area scrolls over it, which is why ShowPreview calls
    // adjustSize after each change of content.
    previewScroll->setWidgetResizable(false);
    PageControl1->addTab(ScrollDesign, DesignerText("TabDesign.Caption", "设计"));
    PageControl1->addTab(previewScroll, DesignerText("TabPreview.Caption", "预览"));
    GridProperties = new QTableWidget(0, 2, split);
    GridProperties->setObjectName(QStringLiteral("GridProperties"));
    GridProperties->horizontalHeader()->setStretchLastSection(true);
    GridProperties->verticalHeader()->hide();
    GridProperties->setHorizontalHeaderLabels({DesignerText("PropertyName", "属性"), DesignerText("PropertyValue", "值")});
    split->addWidget(TreeBands);
    split->addWidget(PageControl1);
    split->addWidget(GridProperties);
    split->setSizes({220, 780, 280});
    layout->addWidget(split, 1);

    // When the model refuses the band nothing has changed, so the views are left as they are.
    connect(B_AddBand, &QPushButton::clicked, this, [this] {
        if (m_model.AddBand(BandKind(CB_Band->currentData().toInt())))
            Rebuild();
    });
    connect(B_AddField, &QPushButton::clicked, this, &TFrmReportDesigner::AddFieldObject);
    connect(B_AddGroup, &QPushButton::clicked, this, &TFrmReportDesigner::AddGroup);
    connect(B_AddText, &QPushButton::clicked, this, &TFrmReportDesigner::AddTextObject);
    connect(B_Delete, &QPushButton::clicked, this, &TFrmReportDesigner::DeleteSelected);
    // A template that fails to save keeps the dialog open with the edits still in it.
    connect(B_Save, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Index 1 is the preview tab, second in the order of the addTab calls. The preview is laid out
    // again each time the tab is entered, so it follows the edits made on the design tab.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            ShowPreview();
    });
    // FillTree clears the tree and sets the current item itself; without the m_filling check that
    // would select again and start another fill.
    connect(TreeBands, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling || !item)
            return;
        // The band is copied out of the item first, because selecting refills the tree and deletes
        // the item.
        const TBandRef band{BandKind(item->data(0, BandKindRole).toInt()), item->data(0, GroupRole).toInt()};
        switch (item->data(0, KindRole).toInt()) {
        case BandItem: SelectBand(band); break;
        case ObjectItem: SelectObject({band, item->data(0, IndexRole).toInt()}); break;
        // The report node clears both selections, and with neither set the table shows the
        // properties of the report itself.
        default:
            m_band.reset();
            m_object.reset();
            FillProperties();
            m_view->update();
        }
    });
    // This signal also comes when FillProperties puts items into the table; PropertyEdited sorts
    // those out by m_filling.
    connect(GridProperties, &QTableWidget::cellChanged, this, &TFrmReportDesigner::PropertyEdited);

    TranslateControls(this, DesignerSection);
    setWindowTitle(DesignerText("FrmReportDesigner.Caption", "报表设计"));
    // The window opens with a data band selected, so a field can be added at once. The loop does
    // not stop at the first match, so with several data bands the last one is taken.
    const std::vector<TBandRef> bands = m_model.Bands();
    for (const TBandRef &b : bands)
        if (b.Kind == BandKind::Data)
            m_band = b;
    // Without a data band the first band is selected; a template with no bands opens on the
    // report's properties.
    if (!m_band && !bands.empty())
        m_band = bands.front();
    Rebuild();
}

TFrmReportDesigner::~TFrmReportDesigner() = default;

// The full refresh after a change to the model. A selection that no longer resolves is dropped
// first, since FillProperties reads through it. When only the object is gone, m_band stays and the
// band becomes the selection. The page is also resized here, because band heights and the paper
// may have changed.
void TFrmReportDesigner::Rebuild()
{
    if (m_object && !m_model.Object(*m_object))
        m_object.reset();
    if (m_band && !m_model.Band(*m_band))
        m_band.reset();
    FillTree();
    FillProperties();
    m_view->adjustSize();
    m_view->update();
}

// Builds the tree anew from the model and puts the current item where the selection is. The band
// kind, group and index stored in each item are what the selection handler later turns back into a
// TBandRef or TObjectRef.
void TFrmReportDesigner::FillTree()
{
    m_filling = true;
    TreeBands->clear();
    auto *root = new QTreeWidgetItem(
        TreeBands, {m_model.Template().Name.isEmpty() ? DesignerText("ReportNode", "报表") : m_model.Template().Name});
    root->setData(0, KindRole, ReportItem);
    // With no selection the report node stays current.
    QTreeWidgetItem *current = root;
    for (const TBandRef &band : m_model.Bands()) {
        auto *bandItem = new QTreeWidgetItem(root, {BandCaption(m_model, band)});
        bandItem->setData(0, KindRole, BandItem);
        bandItem->setData(0, BandKindRole, int(band.Kind));
        bandItem->setData(0, GroupRole, band.Group);
        // A band is current only while no object is selected; otherwise the object's own item
        // below takes the place.
        if (m_band && *m_band == band && !m_object)
            current = bandItem;
        for (const TObjectRef &ref : m_model.Objects(band)) {
            const TReportObject *o = m_model.Object(ref);
            // The text is cut to 40 characters to keep the tree narrow.
            auto *objectItem = new QTreeWidgetItem(bandItem, {QStringLiteral("%1  %2").arg(o->Name, o->Text.left(40))});
            objectItem->setData(0, KindRole, ObjectItem);
            objectItem->setData(0, BandKindRole, int(band.Kind));
            objectItem->setData(0, GroupRole, band.Group);
            objectItem->setData(0, IndexRole, ref.Index);
            if (m_object && *m_object == ref)
                current = objectItem;
        }
    }
    TreeBands->expandAll();
    // This has to happen while m_filling is still set, or it would count as a click by the
    // operator.
    TreeBands->setCurrentItem(current);
    m_filling = false;
}

// An object goes before a band, and a band before the report. EditProperty chooses its target in
// the same order, and the two must stay alike, or a value typed in the table would go to something
// other than what the table shows.
void TFrmReportDesigner::FillProperties()
{
    m_filling = true;
    std::vector<TPropertyInfo> props;
    // The getter is bound to the current selection, so one loop serves all three kinds.
    std::function<QString(const QString &)> value;
    if (m_object) {
        props = TReportDesignModel::ObjectProperties();
        value = [this](const QString &n) { return m_model.ObjectProperty(*m_object, n); };
    } else if (m_band) {
        props = TReportDesignModel::BandProperties(*m_band);
        value = [this](const QString &n) { return m_model.BandProperty(*m_band, n); };
    } else {
        props = TReportDesignModel::ReportProperties();
        value = [this](const QString &n) { return m_model.ReportProperty(n); };
    }
    GridProperties->setRowCount(int(props.size()));
    for (size_t i = 0; i < props.size(); ++i) {
        auto *name = new QTableWidgetItem(props[i].Name);
        // Enabled without editable: the name cannot be typed over, and PropertyEdited relies on it
        // to know which property the row stands for.
        name->setFlags(Qt::ItemIsEnabled);
        GridProperties->setItem(int(i), 0, name);
        auto *v = new QTableWidgetItem(value(props[i].Name));
        // Values are typed as text, so the permitted choices are offered as a tooltip.
        if (!props[i].Choices.isEmpty())
            v->setToolTip(props[i].Choices.join(QStringLiteral(", ")));
        GridProperties->setItem(int(i), 1, v);
    }
    m_filling = false;
}

void TFrmReportDesigner::PropertyEdited(int row, int column)
{
    // Only the value column counts, and only while the table is not being filled.
    if (m_filling || column != 1)
        return;
    EditProperty(GridProperties->item(row, 0)->text(), GridProperties->item(row, 1)->text());
}

// Rebuilds after success and failure alike, so the table ends up showing what the model holds and
// not what was typed.
bool TFrmReportDesigner::EditProperty(const QString &name, const QString &value)
{
    QString error;
    bool ok = false;
    if (m_object)
        ok = m_model.SetObjectProperty(*m_object, name, value, &error);
    else if (m_band)
        ok = m_model.SetBandProperty(*m_band, name, value, &error);
    else
        ok = m_model.SetReportProperty(name, value, &error);
    if (!ok)
        Inform(FormatText(DesignerText("PropertyError", "属性“%s”的值无效：%s"), {name, error}));
    // A refused value is shown as it was; an accepted one may have been kept inside the band.
    Rebuild();
    return ok;
}

// Only the selection moves here, not the model, so the page is repainted without being resized.
void TFrmReportDesigner::SelectBand(const TBandRef &band)
{
    m_band = band;
    m_object.reset();
    FillTree();
    FillProperties();
    m_view->update();
}

void TFrmReportDesigner::SelectObject(const TObjectRef &object)
{
    // The object's band is selected with it, so that something added next goes into the same band
    // and the band's strip is highlighted too.
    m_band = object.Band;
    m_object = object;
    FillTree();
    FillProperties();
    m_view->update();
}

void TFrmReportDesigner::AddTextObject()
{
    if (!m_band)
        return;
    const TReportBand *band = m_model.Band(*m_band);
    if (!band)
        return;
    // The new object is 30 mm wide and up to 6 mm high, but no higher than its band: in a band of
    // 4 mm it gets 4 mm.
    if (auto ref = m_model.AddText(*m_band, DesignerText("NewText", "文本"), QRectF(0, 0, 30, std::min(6.0, band->Height))))
        SelectObject(*ref);
    Rebuild();
}

void TFrmReportDesigner::AddFieldObject()
{
    if (!m_band || !m_model.Band(*m_band))
        return;
    // Blanks around a typed name are dropped before the model checks it.
    const QString field = CB_Field->currentText().trimmed();
    auto ref = m_model.AddField(*m_band, field, QRectF(0, 0, 30, std::min(6.0, m_model.Band(*m_band)->Height)));
    // An empty result means that the model did not take the name; the selection stays where it
    // was.
    if (!ref) {
        Inform(FormatText(DesignerText("FieldError", "“%s”不是字段名。"), {field}));
        return;
    }
    SelectObject(*ref);
    Rebuild();
}

void TFrmReportDesigner::AddGroup()
{
    QString error;
    const int group = m_model.AddGroup(CB_Field->currentText(), &error);
    // A negative number is a refusal, with the reason in error; otherwise it is the number of the
    // new group, whose header is then selected.
    if (group < 0) {
        Inform(FormatText(DesignerText("GroupError", "无法添加分组：%s"), {error}));
        return;
    }
    SelectBand({BandKind::GroupHeader, group});
    Rebuild();
}

// Deletes the object if one is selected, otherwise the band. After an object is deleted its band
// remains selected, so pressing the button a second time removes the band. The selection is reset
// here and not left to Rebuild, because an object is known by its index and the index could now
// fit its neighbour.
void TFrmReportDesigner::DeleteSelected()
{
    if (m_object) {
        m_model.RemoveObject(*m_object);
        m_object.reset();
    } else if (m_band) {
        m_model.RemoveBand(*m_band);
        m_band.reset();
    }
    Rebuild();
}

// Fills m_designed only and does not close the window; the handler of B_Save accepts the dialog
// when this returns true.
bool TFrmReportDesigner::Save()
{
    QString error;
    if (!m_model.Finish(m_designed, &error)) {
        Inform(FormatText(DesignerText("SaveError", "报表无法保存：%s"), {error}));
        return false;
    }
    return true;
}

void TFrmReportDesigner::ShowPreview()
{
    TPreparedReport prepared;
    QString error;
    TReportTemplate report;
    if (!m_prepare) {
        // Built-in reports are designed without data bound.
        PreviewImage->setText(DesignerText("NoPreview", "设计内置报表时没有可预览的数据。"));
        PreviewImage->adjustSize();
        return;
    }
    // The template is finished into a local copy, so a preview never touches m_designed. The steps
    // run in order and stop at the first that fails, so an unfinished template is not laid out.
    if (!m_model.Finish(report, &error) || !m_prepare(report, prepared, &error) || prepared.Pages.empty()) {
        PreviewImage->setText(error);
        PreviewImage->adjustSize();
        return;
    }
    // Pixels per millimetre: a page of 210 by 297 mm becomes an image of 525 by 742 pixels. Only
    // the first page is shown.
    const double scale = 2.5;
    QImage page(QSize(int(prepared.PageSize.width() * scale), int(prepared.PageSize.height() * scale)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be filled before anything is drawn
    // on it.
    page.fill(Qt::white);
    QPainter painter(&page);
    PaintReportPage(painter, prepared, 0, scale);
    // The painter must let go of the image before it is turned into a pixmap.
    painter.end();
    PreviewImage->setPixmap(QPixmap::fromImage(page));
    PreviewImage->adjustSize();
}

void TFrmReportDesigner::Inform(const QString &text)
{
    m_op.Inform(MsgBoxCaption, text, InfoPicture::Failure);
}

// ---- The page view ----

TDesignPageView::TDesignPageView(TFrmReportDesigner &owner, QWidget *parent) : QWidget(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("PageView"));
    // Moves therefore arrive without a pressed button as well; mouseMoveEvent drops them while
    // m_drag is None.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

// Must add up the same distances as BandArea, or the lowest bands would be cut off. Two bands of
// 10 and 20 mm take 10 + (18 + 30 + 6) + (18 + 60 + 6) + 10 = 158 pixels in height.
QSize TDesignPageView::sizeHint() const
{
    const TReportTemplate &t = m_owner.m_model.Template();
    double height = 10;
    for (const TBandRef &band : m_owner.m_model.Bands())
        height += StripHeight + m_owner.m_model.Band(band)->Height * PxPerMm + 6;
    return QSize(int(t.Page.PrintedSize().width() * PxPerMm) + 20, int(height) + 10);
}

// Walks down the bands, adding caption strip, height and a gap of 6 pixels, until it reaches the
// one asked for. With a first band of 10 mm, its area starts at y = 10 + 18 = 28 and is 30 high;
// the second band's strip starts at 64 and its area at 82. An unknown band gives a null rectangle,
// which ObjectArea checks for.
QRectF TDesignPageView::BandArea(const TBandRef &band) const
{
    const TReportPage &page = m_owner.m_model.Template().Page;
    double y = 10;
    for (const TBandRef &b : m_owner.m_model.Bands()) {
        const double height = m_owner.m_model.Band(b)->Height * PxPerMm;
        if (b == band)
            return QRectF(10 + page.MarginLeft * PxPerMm, y + StripHeight, m_owner.m_model.PrintableWidth() * PxPerMm, height);
        y += StripHeight + height + 6;
    }
    return {};
}

QRectF TDesignPageView::ObjectArea(const TObjectRef &object) const
{
    const TReportObject *o = m_owner.m_model.Object(object);
    const QRectF band = BandArea(object.Band);
    if (!o || band.isNull())
        return {};
    // An object's position is relative to its band. In a band area at (40, 28), an object at 5, 2
    // mm sized 30 by 6 mm lies at (55, 34) and measures 90 by 18 pixels.
    return QRectF(band.x() + o->X * PxPerMm, band.y() + o->Y * PxPerMm, o->Width * PxPerMm, o->Height * PxPerMm);
}

std::optional<TObjectRef> TDesignPageView::ObjectAt(const QPointF &at) const
{
    // The last drawn object is on top.
    for (const TBandRef &band : m_owner.m_model.Bands()) {
        const std::vector<TObjectRef> objects = m_owner.m_model.Objects(band);
        // The hit area is larger than the object, above all to the right and below, so that the
        // part of the sizing handle that sticks out of the corner can be caught.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (ObjectArea(*it).adjusted(-2, -2, HandlePx, HandlePx).contains(at))
                return *it;
    }
    return std::nullopt;
}

std::optional<TBandRef> TDesignPageView::BandAt(const QPointF &at) const
{
    // The caption strip above the area counts as part of the band; the gap between two bands
    // belongs to neither.
    for (const TBandRef &band : m_owner.m_model.Bands())
        if (BandArea(band).adjusted(0, -StripHeight, 0, 0).contains(at))
            return band;
    return std::nullopt;
}

void TDesignPageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x9a, 0x9a, 0x9a));
    const TReportDesignModel &model = m_owner.m_model;
    const TReportTemplate &t = model.Template();
    const double pageWidth = t.Page.PrintedSize().width() * PxPerMm;
    p.fillRect(QRectF(10, 4, pageWidth, height() - 8), Qt::white);
    for (const TBandRef &band : model.Bands()) {
        const QRectF area = BandArea(band);
        const QRectF strip(10, area.y() - StripHeight, pageWidth, StripHeight);
        // The strip is highlighted for a selected object as well, since SelectObject sets m_band
        // too.
        const bool selected = m_owner.m_band && *m_owner.m_band == band;
        p.fillRect(strip, selected ? QColor(0xc8, 0xdc, 0xf0) : QColor(0xe4, 0xe4, 0xe4));
        p.setPen(Qt::black);
        p.drawText(strip.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, BandCaption(model, band));
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DashLine));
        p.drawRect(area);
        for (const TObjectRef &ref : model.Objects(band)) {
            const TReportObject *o = model.Object(ref);
            const QRectF r = ObjectArea(ref);
            if (o->Fill)
                p.fillRect(r, *o->Fill);
            // An object without a frame still gets a pale dotted outline, so that it can be found
            // on the page.
            p.setPen(QPen(o->Frame ? Qt::black : QColor(0xd0, 0xd0, 0xd0), 1, o->Frame ? Qt::SolidLine : Qt::DotLine));
            p.drawRect(r);
            QFont font = ReportFont(*o, t.DefaultFont);
            // The font size is turned into millimetres and then into pixels of this view, so text
            // keeps its proportion to the page whatever the screen's resolution. Size 10 gives
            // 10.58, cut to 10 pixels; size 5 would give 5 and is raised to 6.
            font.setPixelSize(std::max(6, int(o->Font.Size * 0.3528 * PxPerMm)));
            p.setFont(font);
            p.setPen(o->Color);
            const int align = (o->Align == HAlign::Left     ? Qt::AlignLeft
                               : o->Align == HAlign::Center ? Qt::AlignHCenter
                                                            : Qt::AlignRight)
                              | Qt::AlignVCenter;
            p.drawText(r.adjusted(2, 0, -2, 0), align, o->Text);
            // The selection is drawn after the object's own fill and text so that they do not hide
            // it; the handle is centred on the corner.
            if (m_owner.m_object && *m_owner.m_object == ref) {
                p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 2));
                p.drawRect(r);
                p.fillRect(QRectF(r.right() - HandlePx / 2, r.bottom() - HandlePx / 2, HandlePx, HandlePx),
                           QColor(0x1f, 0x4e, 0x8c));
            }
        }
    }
}

// Selects what lies under the pointer and prepares a drag. An object goes before its band, and a
// press that hits neither leaves the selection alone.
void TDesignPageView::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (auto object = ObjectAt(at)) {
        m_owner.SelectObject(*object);
        const QRectF r = ObjectArea(*object);
        const QPointF corner = r.bottomRight();
        // Within 6 pixels of the lower right corner in both directions the drag sizes, elsewhere
        // it moves. With the corner at (145, 52), a press at (141, 48) sizes and one at (130, 48)
        // moves.
        m_drag =
            (std::abs(at.x() - corner.x()) <= HandlePx && std::abs(at.y() - corner.y()) <= HandlePx) ? Drag::Size : Drag::Move;
        const TReportObject *o = m_owner.m_model.Object(*object);
        m_startRect = QRectF(o->X, o->Y, o->Width, o->Height);
        m_start = at;
        return;
    }
    m_drag = Drag::None;
    if (auto band = BandAt(at))
        m_owner.SelectBand(*band);
}

void TDesignPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None || !m_owner.m_object)
        return;
    // Measured from the point of the press, not from the last event, so rounding and limits do not
    // add up during the drag. A pointer 30 pixels to the right means 10 mm.
    const QPointF delta = (event->position() - m_start) / PxPerMm;
    // Each event starts again from the rectangle at the press. When sizing, neither side goes
    // below 1 mm, so the object cannot vanish or turn inside out.
    QRectF r = m_startRect;
    if (m_drag == Drag::Move)
        r.translate(delta);
    else
        r.setSize(QSizeF(std::max(1.0, r.width() + delta.x()), std::max(1.0, r.height() + delta.y())));
    m_owner.m_model.SetGeometry(*m_owner.m_object, r);
    update();
}

void TDesignPageView::mouseReleaseEvent(QMouseEvent *)
{
    // mouseMoveEvent repaints only the page, so the property table gets the new position and size
    // here, once the drag is over.
    if (m_drag != Drag::None)
        m_owner.FillProperties();
    m_drag = Drag::None;
}
