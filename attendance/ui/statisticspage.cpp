#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The attendance statistics: the results of the calculation on the sheets of PageControl1, the
// first of them the report sheet (TabSheet1).
class TStatisticsPage : public TTabPage
{
public:
    explicit TStatisticsPage(const TPageContext &context) : TTabPage(context)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *sheets = new QTabWidget(this);
        sheets->setObjectName(QStringLiteral("PageControl1"));
        sheets->setDocumentMode(true);
        auto *reports = new TPlaceholderPage(context, QStringLiteral("S_Report"));
        reports->setObjectName(QStringLiteral("TabSheet1"));
        sheets->addTab(reports, QString());
        layout->addWidget(sheets);
    }
};
} // namespace

TTabPage *CreateStatisticsPage(const TPageContext &context)
{
    return new TStatisticsPage(context);
}
