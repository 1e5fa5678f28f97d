#include "app/connectionwatch.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "app/startup.h"

void DatabaseConnectionWatch::tick(TDM &dm, OperatorInterface &op)
{
    // Inside an operation a probe could cut off a result that is still being read on the connection.
    if (HandlingMessagesOfAnOperation())
        return;
    if (++m_ticks >= TicksBetweenProbes) {
        m_ticks = 0;
        dm.checkConnection();
    }
    if (dm.reconnections() == m_told)
        return;
    m_told = dm.reconnections();
    qCWarning(lcStartup) << "database connection lost and opened again";
    op.Inform(MsgBoxCaption,
              TranslateText(QStringLiteral("Resource"), QStringLiteral("DBReconnected"),
                            QStringLiteral("与数据库的连接曾经中断，现已恢复。中断时进行的操作可能没有完成，请检查后重做。")),
              InfoPicture::Information);
}
