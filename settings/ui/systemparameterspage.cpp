#include "core/settings.h"
#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

#include <QCheckBox>
#include <QLayout>
#include <QSignalBlocker>

namespace {
// The system parameters: the program's own settings, among them what closing the window does
// (chk1: minimise to the tray instead of asking to exit), written to Att.ini at once.
class TSystemParametersPage : public TPlaceholderPage
{
public:
    explicit TSystemParametersPage(const TPageContext &context) : TPlaceholderPage(context, QStringLiteral("S_SystemPara"))
    {
        m_minimiseOnClose = new QCheckBox(QStringLiteral("关闭时最小化到托盘"), this);
        m_minimiseOnClose->setObjectName(QStringLiteral("chk1"));
        layout()->addWidget(m_minimiseOnClose);
        QObject::connect(m_minimiseOnClose, &QCheckBox::toggled, this, [](bool on) { SaveMinimiseOnClose(on); });
        ShowSavedValues();
    }

    void pageShown() override { ShowSavedValues(); }

private:
    void ShowSavedValues()
    {
        const QSignalBlocker blocker(m_minimiseOnClose);
        m_minimiseOnClose->setChecked(MinimiseOnClose());
    }

    QCheckBox *m_minimiseOnClose = nullptr;
};
} // namespace

TTabPage *CreateSystemParametersPage(const TPageContext &context)
{
    return new TSystemParametersPage(context);
}
