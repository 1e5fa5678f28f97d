/*
 * Builds a popup menu of a design switch, eight built-in reports and the custom reports, and
 * passes each click to one of three replaceable callbacks. A built-in report goes through
 * OpenReport, which either opens the designer or reads the period and opens the preview. Monthly
 * actions handed in by the owner are shown as they are, so the owner goes on enabling and
 * disabling them. The Commands table and m_reports share one index, on which Retranslate relies.
 */
#include "attendance/ui/reportmenu.h"

#include "attendance/ui/TFrmCustomReports.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "core/language.h"

namespace {

struct TReportCommand
{
    BuiltinReport report;
    const char *name;
    const char *caption;
};

// In the menu's order, with a separator after the second, the sixth and the eighth.
const TReportCommand Commands[] = {
    {BuiltinReport::Record, "R_Record", "流水记录表"},
    {BuiltinReport::DayRecord, "R_DayRecord", "每日记录表"},
    {BuiltinReport::DayReport, "R_DayReport", "月考勤符号表"},
    {BuiltinReport::DayReport2, "R_DayReport2", "月考勤明细表"},
    {BuiltinReport::HourReport, "R_HourReport", "月工时汇总表"},
    {BuiltinReport::StatReport, "R_StatReport", "考勤统计总表"},
    {BuiltinReport::OtherReport2, "R_OtherReport2", "考勤异常报表"},
    {BuiltinReport::OtherReport, "R_OtherReport", "外出/请假报表"},
};

} // namespace

TReportMenu::TReportMenu(TDM &dm, OperatorInterface &op, std::function<std::pair<QDate, QDate>()> period,
                         const std::array<QAction *, 3> &monthly, QWidget *parent)
    : QMenu(parent), m_dm(dm), m_op(op), m_period(std::move(period))
{
    setObjectName(QStringLiteral("S_ReportMenu"));
    dxbrbtn3 = addAction(QStringLiteral("Design Report"));
    dxbrbtn3->setObjectName(QStringLiteral("dxbrbtn3"));
    dxbrbtn3->setCheckable(true);
    // Switching design mode shows the menu again, so that the operator picks the report to design.
    connect(dxbrbtn3, &QAction::triggered, this, [this] {
        if (isVisible() || !parentWidget())
            return;
        popup(parentWidget()->mapToGlobal(QPoint(0, parentWidget()->height())));
    });
    addSeparator();
    // An action handed in under the same object name is used instead of a new one, so R_DayReport
    // here is the owner's own object; null entries are passed over. m_reports holds exactly eight
    // pairs, so another row in Commands also needs a larger array and a look at the separator
    // indexes below.
    for (size_t i = 0; i < std::size(Commands); ++i) {
        const TReportCommand &c = Commands[i];
        QAction *action = nullptr;
        for (QAction *m : monthly)
            if (m && m->objectName() == QLatin1String(c.name))
                action = m;
        if (!action) {
            action = new QAction(this);
            action->setObjectName(QString::fromLatin1(c.name));
        }
        addAction(action);
        m_reports[i] = {c.report, action};
        connect(action, &QAction::triggered, this, [this, report = c.report] { OpenReport(report); });
        if (i == 1 || i == 5 || i == 7)
            addSeparator();
    }
    R_Customreports = addAction(QStringLiteral("Custom Reports"));
    R_Customreports->setObjectName(QStringLiteral("R_Customreports"));
    connect(R_Customreports, &QAction::triggered, this, &TReportMenu::OpenCustomReports);

    ShowReport = [this](BuiltinReport report, const QDate &from, const QDate &to) {
        ShowBuiltinReport(report, m_dm, from, to, parentWidget());
    };
    DesignReport = [this](BuiltinReport report) { DesignBuiltinReport(report, m_op, parentWidget()); };
    ShowCustom = [this](const QDate &from, const QDate &to) { ShowCustomReports(m_dm, m_op, from, to, parentWidget()); };
    Retranslate();
}

QAction *TReportMenu::Command(BuiltinReport report) const
{
    for (const auto &[r, action] : m_reports)
        if (r == report)
            return action;
    return nullptr;
}

bool TReportMenu::DesignMode() const
{
    return dxbrbtn3->isChecked();
}

void TReportMenu::OpenReport(BuiltinReport report)
{
    if (DesignMode()) {
        // Designing one report ends design mode; the rights are checked where the design opens.
        dxbrbtn3->setChecked(false);
        // setChecked emits toggled but not triggered, so switching design mode off here does not
        // pop the menu up again.
        DesignReport(report);
        return;
    }
    // The period is read at each opening, so dates changed since the menu was built count.
    const auto [from, to] = m_period();
    ShowReport(report, from, to);
}

void TReportMenu::OpenCustomReports()
{
    const auto [from, to] = m_period();
    ShowCustom(from, to);
}

void TReportMenu::Retranslate()
{
    // The key is the object name plus ".Caption", as in R_Record.Caption, so an action needs its
    // name before this runs. The monthly actions arrive without a text and get their first one
    // here.
    const auto caption = [](QAction *action, const QString &builtIn) {
        action->setText(TranslateText(MainSection, action->objectName() + QStringLiteral(".Caption"), builtIn));
    };
    caption(dxbrbtn3, QStringLiteral("Design Report"));
    for (size_t i = 0; i < std::size(Commands); ++i)
        caption(m_reports[i].second, QString::fromUtf8(Commands[i].caption));
    caption(R_Customreports, QStringLiteral("Custom Reports"));
}
