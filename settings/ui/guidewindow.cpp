/*
 * Shows the set-up wizard as a modal dialog whose state lives in the step host. A press of Back or
 * Next and a tick of the timer call the host and then afterAction, which redraws the page and the
 * window from the host's answers, closes the dialog on request and starts or stops the timer. The
 * host calls back through its hooks to create a step's logic and to dock its widget; the host owns
 * the logic, the window the widget. The language is set before exec, and the answer for the
 * start-up is read after it.
 */
#include "settings/ui/guidewindow.h"

#include "core/db/datamodule.h"
#include "core/settings.h"
#include "core/setupwizard.h"
#include "settings/programdatabase.h"
#include "platform/inifile.h"
#include "settings/ui/guidepages.h"
#include "settings/ui/guideterminalspage.h"
#include "settings/ui/guiderulespage.h"
#include "settings/ui/guideschedulingpage.h"
#include "settings/wizard/companystep.h"
#include "settings/wizard/databasestep.h"
#include "settings/wizard/departmentsstep.h"
#include "settings/wizard/employeesstep.h"
#include "settings/wizard/terminalsstep.h"
#include "settings/wizard/rulesstep.h"
#include "settings/wizard/schedulingstep.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int BarTop = 40; // the step bar's strip in the window
// Positions inside the strip are the window's own less BarTop: the track at 60 is painted at 20,
// the markers at 49 are painted at 9. The strip is NameTop - BarTop = 40 high, so a marker ends at
// 9 + 26 = 35 and is not cut off.
constexpr int TrackTop = 60 - BarTop;
constexpr int MarkerTop = 49 - BarTop;
constexpr int MarkerSize = 26;
constexpr int NameTop = 80;
// The labels overlap their neighbours, but the texts are centred: the first one, 110 wide, has its
// middle at 60 + 55 = 115.
constexpr std::array<int, TGuideHost::StepCount> NameLeft = {60, 147, 235, 323, 410, 498, 594};
constexpr int NameWidth = 110;
const QColor ReachedColour(124, 144, 168);
const QColor NotReachedColour(212, 212, 212);
const QColor BarColour(0x2f, 0x80, 0xd1);
const QColor TrackColour(0xe4, 0xe8, 0xee);

class GuideWizard : public TSetupWizard
{
public:
    // Blocks in exec until the dialog ends. The result is false unless the host's FormClose
    // answered true.
    bool run(const QString &language) override
    {
        TFrmGuid wizard(*DM);
        wizard.csh(language);
        wizard.exec();
        // The start-up opens the database Att.ini now names; the wizard's connection is done.
        DM->closeConnection();
        return wizard.startUpGoesOn();
    }
};

} // namespace

TStepBar::TStepBar(const TGuideHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("img7"));
    // Lets mouse presses on the strip reach the window under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TStepBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(TGuideHost::TrackLeft, TrackTop, TGuideHost::TrackWidth, 6), TrackColour);
    // The bar goes over the track and the discs over both, so the order of painting matters.
    painter.fillRect(QRect(TGuideHost::BarLeft, TrackTop, m_host.barWidth(), 6), BarColour);
    for (int i = 1; i <= TGuideHost::StepCount; ++i) {
        // Steps count from 1, positions from 0: step 7 takes MarkerLeft.at(6).
        const TGuideHost::MarkerLook look = m_host.markerLook(i);
        if (look == TGuideHost::MarkerLook::Empty)
            continue;
        const QRectF disc(TGuideHost::MarkerLeft.at(i - 1), MarkerTop, MarkerSize, MarkerSize);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(look == TGuideHost::MarkerLook::NotReached ? QColor(0xbd, 0xc3, 0xcb) : BarColour);
        // The 3 px pen straddles the outline, so the circle is drawn 1.5 px inside and its white
        // ring just fills the 26 px square.
        painter.drawEllipse(disc.adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

// m_host is built from m_op and m_context, so the class must declare it after them. The hooks use
// pnl2 and m_pages and must not run before this constructor is through.
TFrmGuid::TFrmGuid(TDM &dm, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmGuid"), QString::fromUtf8("向导"), QSize(777, 555), false, parent), m_dm(dm), m_op(this),
      m_host(m_op, m_context,
             TGuideHost::Hooks{[this](int step) { return createPage(step); }, [this] { UpgradeProgramDatabase(m_dm); },
                               [this](int step, TFrmGuideMode *) { dockPage(step); }})
{
    SetCentredOnScreen(true);
    m_bar = new TStepBar(m_host, this);
    m_bar->setGeometry(0, BarTop, width(), NameTop - BarTop);
    static const char *const names[TGuideHost::StepCount][2] = {{"lbl3", "公司"}, {"lbl4", "数据库"}, {"lbl5", "部门"},
                                                                {"lbl6", "员工"}, {"lbl7", "考勤"},   {"lbl8", "排班"},
                                                                {"lbl9", "设备"}};
    for (int i = 0; i < TGuideHost::StepCount; ++i) {
        steplbl[i] = AddLabel(QString::fromLatin1(names[i][0]), QString::fromUtf8(names[i][1]), QPoint(NameLeft[i], NameTop));
        steplbl[i]->setAlignment(Qt::AlignCenter);
        steplbl[i]->setFixedSize(NameWidth, 20);
    }
    pnl3 = new QWidget(this);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    pnl3->setGeometry(34, 100, 700, TGuideHost::ContentHeight);
    pnl2 = new QWidget(pnl3);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    pnl2->setFont(QFont(QStringLiteral("Segoe UI Symbol"), 9));
    pnl2->setGeometry(0, 0, 700, TGuideHost::ContentHeight);
    btn3 = AddButton(QStringLiteral("btn3"), QString::fromUtf8("上一步"), QRect(404, 514, 101, 28));
    btn1 = AddButton(QStringLiteral("btn1"), QString::fromUtf8("下一步"), QRect(558, 514, 181, 28));
    btn1->setEnabled(false);
    btn3->setEnabled(false);
    tmr1 = new QTimer(this);
    // Asks for ticks about as fast as the event loop can give them; afterAction starts the timer,
    // not the constructor.
    tmr1->setInterval(1);
    connect(tmr1, &QTimer::timeout, this, [this] {
        m_host.Tick();
        afterAction();
    });
    connect(btn1, &QPushButton::clicked, this, [this] {
        m_host.Next();
        afterAction();
    });
    connect(btn3, &QPushButton::clicked, this, [this] {
        m_host.Back();
        afterAction();
    });
}

TFrmGuid::~TFrmGuid()
{
    // The pages' widgets refer to the steps the host owns: they go first.
    for (auto &[step, page] : m_pages)
        delete page.data();
}

void TFrmGuid::csh(const QString &language)
{
    m_host.csh(language);
}

QWidget *TFrmGuid::pageWidget(int step) const
{
    // find rather than [], so that asking for a page adds no entry. The QPointer also gives
    // nullptr once the widget was deleted elsewhere.
    const auto it = m_pages.find(step);
    return it == m_pages.end() ? nullptr : it->second.data();
}

// The widget is built on a reference to the step's logic and kept in m_pages, then the logic goes
// to the host as the result. Moving the unique_ptr leaves the object where it is, so the reference
// stays good. An unknown step gives nullptr and no entry.
std::unique_ptr<TFrmGuideMode> TFrmGuid::createPage(int step)
{
    switch (step) {
    case 1: {
        auto page = std::make_unique<TFrmGSset>();
        m_pages[step] = CreateCompanyPage(*page, pnl2);
        return page;
    }
    case 2: {
        auto page = std::make_unique<TFrmDataSet>(m_dm, m_op, m_context);
        m_pages[step] = CreateDatabasePage(*page, m_op, pnl2);
        return page;
    }
    case 3: {
        auto page = std::make_unique<TFrmBMset>(m_dm, m_op, m_context);
        m_pages[step] = CreateDepartmentsPage(*page, pnl2);
        return page;
    }
    case 4: {
        auto page = std::make_unique<TFrmYGset>(m_dm, m_op, m_context);
        m_pages[step] = CreateEmployeesPage(*page, pnl2);
        return page;
    }
    case 5: {
        auto page = std::make_unique<TFrmKQset>(m_dm, m_op, m_context);
        m_pages[step] = new TGuideRulesPage(*page, pnl2);
        return page;
    }
    case 6: {
        auto page = std::make_unique<TFrmPBset>(m_dm, m_op, m_context);
        m_pages[step] = new TGuideSchedulingPage(*page, m_dm, pnl2);
        return page;
    }
    case 7: {
        auto page = std::make_unique<TFrmSBset>(m_dm, m_op, m_context, LoadUdpSearchSettings(AttIni()));
        m_pages[step] = CreateTerminalsPage(*page, pnl2);
        return page;
    }
    default: return nullptr;
    }
}

void TFrmGuid::dockPage(int step)
{
    QWidget *page = pageWidget(step);
    if (!page)
        return;
    // Every page keeps the content area's full size; the area's height reveals it as the bar runs.
    page->setGeometry(0, 0, 700, TGuideHost::ContentHeight);
    // Opaque, so the pages entered before stay hidden behind it.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    page->show();
    page->raise();
}

void TFrmGuid::FormShow()
{
    TCaptionDialog::FormShow();
    // A later show must not start the host's run again.
    if (m_shown)
        return;
    m_shown = true;
    m_host.FormShow();
    afterAction();
}

bool TFrmGuid::FormKeyDown(QKeyEvent *event)
{
    // The wizard ends only through its steps: Escape would end the program before its set-up.
    return event->key() == Qt::Key_Escape;
}

void TFrmGuid::afterAction()
{
    // The host may just have changed the step, so the page is looked up afresh; a missing one is
    // passed over.
    if (auto *page = dynamic_cast<TGuidePage *>(pageWidget(m_host.currentStep())))
        page->refresh();
    refresh();
    // Checked before the timer: accept leads to done, which stops the timer, and the return keeps
    // it from being started again.
    if (m_host.closeRequested()) {
        accept();
        return;
    }
    // A running timer is left alone, since start would begin its interval anew.
    if (m_host.timerOn() && !tmr1->isActive())
        tmr1->start();
    else if (!m_host.timerOn())
        tmr1->stop();
}

void TFrmGuid::refresh()
{
    // The pages are children of pnl2, so its height clips them; a height outside 0 to
    // ContentHeight is cut to that range.
    pnl2->setFixedHeight(qBound(0, m_host.contentHeight(), TGuideHost::ContentHeight));
    btn1->setEnabled(m_host.nextEnabled());
    btn3->setEnabled(m_host.backEnabled());
    for (int i = 1; i <= TGuideHost::StepCount; ++i) {
        const TGuideHost::MarkerLook look = m_host.markerLook(i);
        QLabel *name = steplbl[i - 1];
        QPalette palette = name->palette();
        const bool reached = look == TGuideHost::MarkerLook::Reached || look == TGuideHost::MarkerLook::Current;
        // Names keep their grey until the opening run gives every one its look.
        palette.setColor(QPalette::WindowText, reached && m_host.stepnum() > 0 ? ReachedColour : NotReachedColour);
        name->setPalette(palette);
        QFont font = name->font();
        font.setBold(look == TGuideHost::MarkerLook::Current);
        name->setFont(font);
    }
    m_bar->update();
}

// Accepting, rejecting and closing the window all end here. FormClose is asked only while the host
// is not closed yet, and its answer is kept apart from the dialog's result.
void TFrmGuid::done(int result)
{
    tmr1->stop();
    if (!m_host.closed())
        m_goesOn = m_host.FormClose();
    TCaptionDialog::done(result);
}

std::unique_ptr<TSetupWizard> MakeSetupWizard()
{
    return std::make_unique<GuideWizard>();
}
