#pragma once
// The report menu of the statistics tab (S_Report): design mode, the built-in reports over the run's
// result tables and the operators' own templates. In design mode a built-in report opens in the
// designer instead of the preview, and design mode goes off again.
#include "attendance/report/builtinreports.h"

#include <QDate>
#include <QMenu>
#include <array>
#include <functional>
#include <utility>

class OperatorInterface;
class TDM;

class TReportMenu : public QMenu
{
    Q_OBJECT
public:
    // period: the period the reports print (the tab's From and To). monthly: the tab's commands of the
    // reports 3, 4 and 9, which it enables by the length of the run.
    TReportMenu(TDM &dm, OperatorInterface &op, std::function<std::pair<QDate, QDate>()> period,
                const std::array<QAction *, 3> &monthly, QWidget *parent);

    QAction *dxbrbtn3 = nullptr;        // design mode
    QAction *R_Customreports = nullptr; // the custom reports dialog
    QAction *Command(BuiltinReport report) const;
    bool DesignMode() const;

    // What each command does (the menu's items call these).
    void OpenReport(BuiltinReport report);
    void OpenCustomReports();
    // Captions from the main window's section of the language file.
    void Retranslate();

    // Opens the dialogs and windows; tests replace them.
    std::function<void(BuiltinReport report, const QDate &from, const QDate &to)> ShowReport;
    std::function<void(BuiltinReport report)> DesignReport;
    std::function<void(const QDate &from, const QDate &to)> ShowCustom;

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    std::function<std::pair<QDate, QDate>()> m_period;
    std::array<std::pair<BuiltinReport, QAction *>, 8> m_reports{};
};
