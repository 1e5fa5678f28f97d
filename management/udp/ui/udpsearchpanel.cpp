/*
 * Shows the terminals found by a UDP search as a list and passes clicks to the TUdpTerminalSearch
 * member, which holds the rows and decides which commands are open. Its signals drive the display:
 * one empties the list, one appends a line, one sets the buttons. A line's index in the list is
 * used as the row number in rows(), so the two must stay in the same order. Adding a terminal and
 * opening its page leave the panel as signals.
 */
#include "management/udp/ui/udpsearchpanel.h"

#include "core/language.h"
#include "core/operatorinterface.h"
#include "management/devices/devicetab.h"
#include "management/udp/ui/TFrmUDPSet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("FrmMain");

// The captions in column order, also handed over as default texts for the translation. The first
// is the running number; the rest must follow the order of UdpSearchRowTexts, whose texts AddLine
// puts behind that number.
const char *const Columns[] = {"序号", "设备类型",  "机器号", "序列号", "IP",       "MASK", "Gate",
                               "MAC",  "Server IP", "Port",   "Mode",   "固件版本", "DNS",  "Server URL"};
constexpr int ColumnCount = sizeof Columns / sizeof Columns[0];

// The key is built from the index: column 4 is looked up as ListViewColumn4.Caption, with "IP" as
// the default.
QString ColumnCaption(int column)
{
    return TranslateText(Section, QStringLiteral("ListViewColumn%1.Caption").arg(column), QString::fromUtf8(Columns[column]));
}

} // namespace

TUdpSearchPanel::TUdpSearchPanel(OperatorInterface &op, const TUdpSearchSettings &settings, QWidget *parent)
    : QWidget(parent), m_op(op), m_search(op, settings)
{
    setObjectName(QStringLiteral("pnl5"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *buttons = new QHBoxLayout;
    // Makes one button whose name is both its object name and its translation key; retranslate()
    // builds the key from the object name again.
    const auto button = [&](QPushButton *&b, const char *name, const char *caption, void (TUdpSearchPanel::*click)()) {
        b = new QPushButton(
            TranslateText(Section, QString::fromLatin1(name) + QStringLiteral(".Caption"), QString::fromUtf8(caption)), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(90);
        connect(b, &QPushButton::clicked, this, click);
        buttons->addWidget(b);
    };
    button(btn18, "btn18", "搜索", &TUdpSearchPanel::btn18Click);
    button(btn19, "btn19", "设置", &TUdpSearchPanel::btn19Click);
    button(B_AddC, "B_AddC", "增加终端", &TUdpSearchPanel::B_AddCClick);
    button(B_web, "B_web", "web login", &TUdpSearchPanel::B_webClick);
    buttons->addStretch();
    btn22 = new QPushButton(TranslateText(Section, QStringLiteral("btn22.Caption"), QStringLiteral("Close")), this);
    btn22->setObjectName(QStringLiteral("btn22"));
    connect(btn22, &QPushButton::clicked, this, &TUdpSearchPanel::closeRequested);
    buttons->addWidget(btn22);
    // No line is selected yet. From here on ApplyButtons sets this state from the search object.
    B_web->setEnabled(false);
    layout->addLayout(buttons);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(ColumnCount);
    QStringList captions;
    for (int c = 0; c < ColumnCount; ++c)
        captions << ColumnCaption(c);
    ListView->setHeaderLabels(captions);
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setAllColumnsShowFocus(true);
    ListView->header()->setStretchLastSection(true);
    ListView->header()->setSectionResizeMode(QHeaderView::Interactive);
    ListView->setColumnWidth(0, 50);
    layout->addWidget(ListView, 1);
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TUdpSearchPanel::ListViewClick);

    // The list only mirrors the rows of m_search. Sorting or removing lines here would break the
    // lookup by line index.
    connect(&m_search, &TUdpTerminalSearch::rowsCleared, ListView, &QTreeWidget::clear);
    connect(&m_search, &TUdpTerminalSearch::rowAdded, this, &TUdpSearchPanel::AddLine);
    connect(&m_search, &TUdpTerminalSearch::buttonsChanged, this, &TUdpSearchPanel::ApplyButtons);
}

int TUdpSearchPanel::SelectedRow() const
{
    int first = -1;
    for (QTreeWidgetItem *item : ListView->selectedItems()) {
        const int row = ListView->indexOfTopLevelItem(item);
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

// The number is taken from the count before the line goes in, so the first line gets 1. The line
// is appended, so row has to be the newest one for the indexes to agree.
void TUdpSearchPanel::AddLine(int row)
{
    auto *item = new QTreeWidgetItem(QStringList{QString::number(ListView->topLevelItemCount() + 1)}
                                     + UdpSearchRowTexts(m_search.rows().at(row)));
    ListView->addTopLevelItem(item);
}

void TUdpSearchPanel::ApplyButtons()
{
    const TUdpSearchButtons &b = m_search.buttons();
    btn19->setEnabled(b.setup);
    B_AddC->setEnabled(b.add);
    B_web->setEnabled(b.web);
}

// An empty selection is passed on too, so the search object also learns that nothing is selected
// any more.
void TUdpSearchPanel::ListViewClick()
{
    QList<int> rows;
    for (QTreeWidgetItem *item : ListView->selectedItems())
        rows << ListView->indexOfTopLevelItem(item);
    m_search.ListViewClick(rows);
}

void TUdpSearchPanel::btn18Click()
{
    QString error;
    if (!m_search.Search(&error))
        m_op.Inform(MsgBoxCaption,
                    FormatText(TranslateText(QStringLiteral("Message"), QStringLiteral("UdpSearchNotSent"),
                                             QStringLiteral("The search could not be sent: %s")),
                               {error}),
                    InfoPicture::Failure);
}

void TUdpSearchPanel::btn19Click()
{
    // The row may be -1 here. BeginSetup judges it, and rows().at(row), which needs a valid index,
    // is read only after fields came back.
    const int row = SelectedRow();
    const auto fields = m_search.BeginSetup(row);
    if (!fields)
        return;
    TFrmUDPSet dialog(m_op, m_search, *fields, m_search.rows().at(row).mac, window());
    dialog.exec();
}

void TUdpSearchPanel::B_AddCClick()
{
    // Adding a terminal needs the right to add terminals, however the command is reached.
    if (!DeviceCommandAllowed(QStringLiteral("S_AddC"))) {
        m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("Resource"), QStringLiteral("Information14"),
                                                 QString::fromUtf8("没有操作权限！")));
        return;
    }
    // As with the set-up, the search object judges the row first; without fields no signal goes
    // out.
    const int row = SelectedRow();
    const auto fields = m_search.AddTerminal(row);
    if (fields)
        emit addRequested(m_search.rows().at(row), *fields);
}

void TUdpSearchPanel::B_webClick()
{
    const auto url = m_search.WebLogin(SelectedRow());
    if (url)
        emit webPageRequested(*url);
}

void TUdpSearchPanel::retranslate()
{
    // The text on the button is passed as the default, so a caption without a translation can stay
    // as it is.
    for (QPushButton *b : {btn18, btn19, B_AddC, B_web, btn22})
        b->setText(TranslateText(Section, b->objectName() + QStringLiteral(".Caption"), b->text()));
    for (int c = 0; c < ColumnCount; ++c)
        ListView->headerItem()->setText(c, ColumnCaption(c));
}
