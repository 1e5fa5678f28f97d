/*
 * Joins the dashboard's web pages to the program: the host loads a page, m_server carries messages
 * to it, and the page's commands come back to HandleCommand. Start opens the server and loads the
 * first page; when a page connects, PageConnected pushes what it has to show. Commands pass the
 * login, busy and rights checks before they reach the device, the host or the database. The
 * terminals live in shared datasets of DM, and commands for one terminal first move MemDeviceCard
 * to its row, so a method that walks these datasets has to mind their current row.
 */
#include "dashboard/dashboardbridge.h"

#include "dashboard/dashboardfigures.h"
#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "core/messagepump.h"
#include "core/operatorrights.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/terminalrow.h"

#include <QDir>
#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcBridge, "stlx.dashboard.bridge")

namespace {

QString Field(TDataSet &row, const char *name)
{
    return row.fieldByName(QString::fromLatin1(name)).asString();
}

QString Resource(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString LinkMemo(const QString &linkstatus)
{
    return linkstatus != QLatin1String("0") ? Resource("LinkStatus1", "在线") : Resource("LinkStatus0", "离线");
}

// The terminal's kind on its card: 2 card-only, 1 face terminal, 0 fingerprint terminal.
QString DeviceKind(TDataSet &terminal)
{
    const QString model = Field(terminal, "devicememo");
    const QString firmware = Field(terminal, "devicefw");
    // The order matters: a model that supports both features counts as card-only.
    if (ModelSupports(model, ModelFeature::CardOnly, firmware))
        return QStringLiteral("2");
    if (ModelSupports(model, ModelFeature::FaceTerminal, firmware))
        return QStringLiteral("1");
    return QStringLiteral("0");
}

// The ribbon item whose right a page command needs; empty: it runs nothing the rights govern
// (ticking a card, opening the popup menu, whose commands check their own rights).
QString RightOfCommand(const QString &cmd)
{
    static const QHash<QString, QString> items = {
        {QStringLiteral("send/topflag"), QStringLiteral("S_ModifyC")},
        {QStringLiteral("send/opendoor"), QStringLiteral("S_OpenDoor")},
        {QStringLiteral("send/correctionTime"), QStringLiteral("S_SyncTime")},
        {QStringLiteral("send/download"), QStringLiteral("S_ReadNewRec")},
        {QStringLiteral("send/attendance"), QStringLiteral("S_ForgetAtt")},
        {QStringLiteral("send/statistics"), QStringLiteral("S_Check")},
        {QStringLiteral("send/deviceInfo"), QStringLiteral("S_UnitInfo")},
    };
    // A command missing from the table gives an empty text, and HandleCommand then asks for no
    // right. A new command that needs one has to be entered above.
    return items.value(cmd);
}

int CountOf(const QString &sql)
{
    TQuery q(DM);
    q.setSql(sql);
    // A query that fails gives 0, the same as a count of nothing.
    return q.open() && !q.isEmpty() ? q.field(0).asInteger() : 0;
}

} // namespace

DashboardBridge::DashboardBridge(DashboardHost &host, OperatorInterface &op, QString programDir, QObject *parent)
    : QObject(parent), m_host(host), m_op(op), m_programDir(std::move(programDir)), m_server(DashboardServer::NewToken())
{
    connect(&m_server, &DashboardServer::pageConnected, this, &DashboardBridge::PageConnected);
    connect(&m_server, &DashboardServer::pageCommand, this, &DashboardBridge::HandleCommand);
}

bool DashboardBridge::Start(quint16 port)
{
    // The result is not looked at: the page starts without terminals too, and only a port that
    // cannot be opened makes Start fail.
    LoadDeviceCards();
    m_server.dropConnection();
    if (!m_server.open(port))
        return false;
    // Set before the page is loaded, because PageConnected chooses by this flag what to push.
    m_devicePageLoaded = false;
    m_host.LoadPage(DashboardPage::Kanban, PageUrl(DashboardPage::Kanban));
    return true;
}

QUrl DashboardBridge::PageUrl(DashboardPage page) const
{
    const QString file = page == DashboardPage::Kanban ? QStringLiteral("kanban.html") : QStringLiteral("device.html");
    QUrl url = QUrl::fromLocalFile(QDir(m_programDir).filePath(QStringLiteral("dist/") + file));
    // The page gets the token, the port and the language in its address, so it has them before any
    // message arrives. The port is read from the server, which therefore must be open before the
    // address is built.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), m_server.token());
    query.addQueryItem(QStringLiteral("port"), QString::number(m_server.port()));
    query.addQueryItem(QStringLiteral("lang"), m_host.LanguageName());
    url.setQuery(query);
    return url;
}

void DashboardBridge::SwitchToPage(DashboardPage page)
{
    // True when the wanted page is the loaded one: Device with the flag set, or Kanban with it
    // clear. Nothing is loaded again then.
    if (m_devicePageLoaded == (page == DashboardPage::Device))
        return;
    ShowPage(page);
    // The new page needs the event loop to load and connect, so events run before the caller goes
    // on. Other handlers may run during this wait.
    ProcessMessages();
    DelayWithMessages(100);
}

void DashboardBridge::ShowPage(DashboardPage page)
{
    const bool device = page == DashboardPage::Device;
    // The old page is blanked and its connection dropped before the server restarts, so the next
    // connection is meant to be the new page's. A failed restart is only logged and the page is
    // loaded all the same.
    m_host.BlankPage(device ? DashboardPage::Kanban : DashboardPage::Device);
    m_server.dropConnection();
    if (!m_server.restart())
        qCWarning(lcBridge) << "the dashboard server did not start again on port" << m_server.port();
    m_devicePageLoaded = device;
    // Both flags are settled before the load. With the choice cleared, a terminal page that
    // connects gets no list until ShowTerminalCards sets it again.
    m_deviceCardsChosen = false;
    m_host.LoadPage(page, PageUrl(page));
}

void DashboardBridge::ShowTerminalCards()
{
    // The device commands work on the listed terminals at once; the page gets them whenever it
    // connects, however long its browser takes.
    TMemTable &cards = DM->MemDeviceCard;
    cards.close();
    cards.open();
    // No query runs here: the cards are the rows QryDeviceCard already holds, so OpenDeviceCards
    // must have been called for the wanted group first.
    TQuery &terminals = DM->QryDeviceCard;
    for (terminals.first(); !terminals.eof(); terminals.next())
        AddDeviceCardRow(terminals);
    ShowPage(DashboardPage::Device);
    // Has to follow ShowPage, which clears the flag; set earlier, it would be lost and
    // PageConnected would send no list.
    m_deviceCardsChosen = true;
}

bool DashboardBridge::OpenDeviceCards(int groupId)
{
    // Each limit is added only when it applies. An ordinary operator who picks group 3 gets both
    // conditions joined with "and"; the administrator with AllGroups gets no "where" at all. The
    // administrator's name is compared in capitals, so its case does not matter.
    QStringList conditions;
    if (LoginUser.Name.toUpper() != AdminOperatorName)
        conditions << QStringLiteral("a.clientnumber in(select clientnumber from opclient where opid=:opid)");
    if (groupId != AllGroups)
        conditions << QStringLiteral("a.floorid=:groupid");
    TQuery &q = DM->QryDeviceCard;
    q.setSql(
        QStringLiteral("select a.*,b.devicegroupname from fingerclient a left join devicegroup b on a.floorid=b.devicegroupid")
        + (conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")))
        + QStringLiteral(" order by a.Clientnumber"));
    // The parameters are set under the same tests that put them into the text above; a change to
    // one test has to be made in both places.
    if (LoginUser.Name.toUpper() != AdminOperatorName)
        q.setParam(QStringLiteral("opid"), LoginUser.ID);
    if (groupId != AllGroups)
        q.setParam(QStringLiteral("groupid"), groupId);
    // Must come before the open, so that the rows read already carry the new link states.
    MarkConnectedTerminals();
    return q.open();
}

void DashboardBridge::MarkConnectedTerminals()
{
    // The library's list of connected terminals (DM.MemDeviceList, kept by the result pump) says who is
    // online: a terminal that connected before its row was written shows online all the same.
    TMemTable &connected = DM->MemDeviceList;
    // An empty list would give "in ()", which is not valid SQL.
    if (!connected.isOpen() || connected.isEmpty())
        return;
    QStringList ids;
    // The table is shared with the result pump, so its current row is kept and put back after the
    // walk.
    const int current = connected.recNo();
    for (connected.first(); !connected.eof(); connected.next())
        ids << QString::number(connected.fieldByName(QStringLiteral("devID")).asLargeInt());
    connected.moveTo(current);
    TQuery q(DM);
    // The ids come from asLargeInt, so only digits and signs enter the text: terminals 12 and 15
    // give "in (12,15)". The second condition leaves rows already marked online unwritten. Nothing
    // here marks a terminal offline.
    q.setSql(
        QStringLiteral("update fingerclient set linkstatus=1 where clientid in (%1) and (linkstatus is null or linkstatus<>1)")
            .arg(ids.join(QLatin1Char(','))));
    if (!q.execSql())
        qCWarning(lcBridge) << "link states of the connected terminals not written:" << q.lastError();
}

bool DashboardBridge::ReadDeviceList()
{
    MarkConnectedTerminals();
    TQuery &list = DM->QryDeviceList;
    // Closing and opening reads the rows afresh, the link states just written included. The
    // current row of QryDeviceList is lost, so callers have to locate their terminal after this
    // call, not before.
    list.close();
    return list.open();
}

bool DashboardBridge::LoadDeviceCards()
{
    if (!OpenDeviceCards())
        return false;
    // An operator without terminals gets an empty list, never the previous operator's.
    TMemTable &cards = DM->MemDeviceCard;
    cards.close();
    cards.open();
    cards.setIndexName(QStringLiteral("PKey"));
    TQuery &q = DM->QryDeviceCard;
    for (q.first(); !q.eof(); q.next())
        AddDeviceCardRow(q);
    return true;
}

void DashboardBridge::AddDeviceCardRow(TDataSet &terminal)
{
    TMemTable &cards = DM->MemDeviceCard;
    cards.open();
    cards.append();
    for (const char *name :
         {"clientnumber", "clientid", "clientname", "linkmode", "ipaddress", "DeviceType", "CommPort", "CommPWD"})
        cards.setValue(QString::fromLatin1(name), Field(terminal, name));
    // A new card starts ticked, the same default PushCardDeviceList takes for a terminal it does
    // not find in this table.
    cards.setValue(QStringLiteral("checked"), true);
    cards.post();
}

bool DashboardBridge::SelectDeviceCard(const QString &clientNumber)
{
    bool ok = false;
    const int number = clientNumber.trimmed().toInt(&ok);
    // Text that is no number or a closed table gives false without moving the current row. On true
    // the terminal is the current row, which the device commands called next rely on, since they
    // take no terminal as an argument.
    return ok && DM->MemDeviceCard.isOpen() && DM->MemDeviceCard.locate(QStringLiteral("clientnumber"), {number});
}

DashboardMessage DashboardBridge::DeviceData(TDataSet &terminal, int listId)
{
    DashboardMessage data;
    // List rows are numbered from 1; a listId of 0 means a single row sent as an update, which
    // carries no listid.
    if (listId > 0)
        data.add(QStringLiteral("listid"), QString::number(listId));
    const QString link = Field(terminal, "linkstatus");
    data.add(QStringLiteral("deviceno"), Field(terminal, "clientnumber"))
        .add(QStringLiteral("devicename"), Field(terminal, "clientname"))
        .add(QStringLiteral("groupname"), Field(terminal, "devicegroupname"))
        .add(QStringLiteral("devicetype"), Field(terminal, "devicememo"))
        .add(QStringLiteral("topflag"), Field(terminal, "topflag"))
        // The full list shows no door state; a single row carries the stored one.
        .add(QStringLiteral("doorflag"), listId > 0 ? QStringLiteral("0") : Field(terminal, "doorflag"))
        .add(QStringLiteral("linkflag"), link)
        .add(QStringLiteral("linkmemo"), LinkMemo(link));
    return data;
}

DashboardMessage DashboardBridge::CardData(TDataSet &terminal, const QString &checked, int listId)
{
    // The tick is handed in by the caller because it is kept in MemDeviceCard, not in the
    // terminal's own row.
    DashboardMessage data;
    if (listId > 0)
        data.add(QStringLiteral("listid"), QString::number(listId));
    data.add(QStringLiteral("deviceno"), Field(terminal, "clientnumber"))
        .add(QStringLiteral("checked"), checked)
        .add(QStringLiteral("devicename"), Field(terminal, "clientname"))
        .add(QStringLiteral("groupname"), Field(terminal, "devicegroupname"))
        .add(QStringLiteral("devicetype"), Field(terminal, "devicememo"))
        .add(QStringLiteral("ip"),
             ShownTerminalAddress(terminal.fieldByName(QStringLiteral("linkmode")).asInteger(), Field(terminal, "ipaddress"),
                                  terminal.fieldByName(QStringLiteral("clientid")).asLargeInt()))
        .add(QStringLiteral("usercount"), Field(terminal, "usercount"))
        .add(QStringLiteral("tmpcount"), Field(terminal, "tmpcount"))
        .add(QStringLiteral("recordcount"), Field(terminal, "recordcount"))
        .add(QStringLiteral("linkflag"), Field(terminal, "linkstatus"))
        .add(QStringLiteral("deviceflag"), DeviceKind(terminal));
    return data;
}

void DashboardBridge::PushLanguage()
{
    const QString language = m_host.LanguageName();
    if (!m_server.hasConnection() || language.isEmpty())
        return;
    Send(DashboardMessage::Command(QStringLiteral("send/setlanguage")).add(QStringLiteral("language"), language));
}

void DashboardBridge::PushDeviceInfo()
{
    if (!m_server.hasConnection())
        return;
    TQuery &list = DM->QryDeviceList;
    int online = 0, other = 0;
    // Only "1" counts as online; every other value goes into the second number. States 1, 0 and 1
    // give item1 = 2 and item2 = 1. A list that cannot be read sends two zeros.
    if (ReadDeviceList())
        for (list.first(); !list.eof(); list.next())
            ++(Field(list, "linkstatus") == QLatin1String("1") ? online : other);
    Send(DashboardMessage::Command(QStringLiteral("send/deviceinfo"))
             .add(QStringLiteral("data"), DashboardMessage()
                                              .add(QStringLiteral("item1"), QString::number(online))
                                              .add(QStringLiteral("item2"), QString::number(other))));
}

void DashboardBridge::PushUserInfo()
{
    if (!m_server.hasConnection())
        return;
    // The figures are yesterday's, the same day UpdateDashboardDay computes and stores. Without
    // stored figures the page gets a default set.
    const DashboardDayFigures figures = ReadDayFigures(*DM, Today().addDays(-1)).value_or(DashboardDayFigures{});
    Send(DashboardMessage::Command(QStringLiteral("send/userinfo"))
             .add(QStringLiteral("data"), DashboardMessage()
                                              .add(QStringLiteral("item1"), QString::number(figures.late))
                                              .add(QStringLiteral("item2"), QString::number(figures.early))
                                              .add(QStringLiteral("item3"), QString::number(figures.leave))
                                              .add(QStringLiteral("item4"), QString::number(figures.overtime))));
}

void DashboardBridge::PushRegisterInfo()
{
    if (!m_server.hasConnection())
        return;
    // The UserFinger queries count rows, so a person with three enrolled fingers adds three, while
    // the Userinfo queries count each person's row once.
    const int fingerprints = CountOf(QStringLiteral("select count(*) from UserFinger where fingerid<10"));
    const int cards = CountOf(QStringLiteral("select count(*) from Userinfo where Cardnum is not null and Cardnum<>''"));
    const int faces = CountOf(QStringLiteral("select count(*) from UserFinger where fingerid=10 or fingerid=13"));
    const int passwords = CountOf(QStringLiteral("select count(*) from Userinfo where Pwd is not null and Pwd<>''"));
    Send(DashboardMessage::Command(QStringLiteral("send/registerinfo"))
             .add(QStringLiteral("data"), DashboardMessage()
                                              .add(QStringLiteral("item1"), QString::number(fingerprints))
                                              .add(QStringLiteral("item2"), QString::number(cards))
                                              .add(QStringLiteral("item3"), QString::number(faces))
                                              .add(QStringLiteral("item4"), QString::number(passwords))));
}

void DashboardBridge::PushActiveInfo()
{
    if (!m_server.hasConnection())
        return;
    const QVector<int> counts = ReadMonthFigures(*DM, Today());
    DashboardMessage data;
    // The number in the key is one above the index: the first count goes out as itme1. The
    // spelling of the key is part of the message, so it cannot be changed on this side alone.
    for (int i = 0; i < counts.size(); ++i)
        data.add(QStringLiteral("itme%1").arg(i + 1), QString::number(counts[i]));
    Send(DashboardMessage::Command(QStringLiteral("send/activeinfo"))
             .add(QStringLiteral("itemcount"), QString::number(counts.size()))
             .add(QStringLiteral("data"), data));
}

void DashboardBridge::PushDeviceList()
{
    if (!m_server.hasConnection())
        return;
    TQuery &list = DM->QryDeviceList;
    // An empty or unreadable list sends no message, and the page keeps what it shows.
    if (!ReadDeviceList() || list.isEmpty())
        return;
    std::vector<DashboardMessage> items;
    // The number is taken before the row is added: with no items yet the first terminal gets 0 + 1
    // = 1.
    for (list.first(); !list.eof(); list.next())
        items.push_back(DeviceData(list, int(items.size()) + 1));
    Send(DashboardMessage::Command(QStringLiteral("send/devicelist"))
             .add(QStringLiteral("itemcount"), QString::number(items.size()))
             .add(QStringLiteral("data"), items));
}

void DashboardBridge::PushDeviceUpdate(qint64 machineId)
{
    if (!m_server.hasConnection())
        return;
    TQuery &list = DM->QryDeviceList;
    // The search goes by clientid, the machine's own id, and not by the clientnumber that page
    // commands use. A terminal without a row is passed over.
    if (!ReadDeviceList() || !list.locate(QStringLiteral("clientid"), {machineId}))
        return;
    if (m_devicePageLoaded) {
        // The terminal page shows the terminal as a card: without its update a terminal that comes
        // online (or goes) keeps its old colour until the page is loaded again. The card keeps the
        // tick the operator gave it.
        const QString number = Field(list, "clientnumber");
        bool ticked = false;
        TMemTable &cards = DM->MemDeviceCard;
        if (cards.isOpen()) {
            // A command may be working on the current card, so the row is put back after the
            // search for the tick.
            const int current = cards.recNo();
            for (cards.first(); !cards.eof(); cards.next())
                if (Field(cards, "clientnumber") == number)
                    ticked = cards.fieldByName(QStringLiteral("checked")).asBoolean();
            cards.moveTo(current);
        }
        Send(DashboardMessage::Command(QStringLiteral("send/carddeviceupdate"))
                 .add(QStringLiteral("data"), CardData(list, ticked ? QStringLiteral("1") : QStringLiteral("0"), 0)));
        return;
    }
    Send(DashboardMessage::Command(QStringLiteral("send/deviceupdate")).add(QStringLiteral("data"), DeviceData(list, 0)));
    // A terminal that comes or goes also changes the totals on the main page. This call reads
    // QryDeviceList again, so the row located above must not be used after it.
    PushDeviceInfo();
}

void DashboardBridge::PushCardDeviceList()
{
    TQuery &terminals = DM->QryDeviceCard;
    // A closed query means that no terminals have been read yet, so there is no list to send.
    if (!m_server.hasConnection() || !terminals.isOpen())
        return;
    // Each card keeps the tick the operator gave it in DM.MemDeviceCard, also when the page reloads.
    // The page may connect while a command works on the current rows: both cursors stay where they are.
    QHash<QString, bool> ticks;
    TMemTable &cards = DM->MemDeviceCard;
    if (cards.isOpen()) {
        const int current = cards.recNo();
        for (cards.first(); !cards.eof(); cards.next())
            ticks.insert(Field(cards, "clientnumber"), cards.fieldByName(QStringLiteral("checked")).asBoolean());
        cards.moveTo(current);
    }
    const int current = terminals.recNo();
    std::vector<DashboardMessage> items;
    for (terminals.first(); !terminals.eof(); terminals.next()) {
        // A terminal without an entry in the card table is sent as ticked.
        const bool checked = ticks.value(Field(terminals, "clientnumber"), true);
        items.push_back(CardData(terminals, checked ? QStringLiteral("1") : QStringLiteral("0"), int(items.size()) + 1));
    }
    terminals.moveTo(current);
    Send(DashboardMessage::Command(QStringLiteral("send/carddevicelist"))
             .add(QStringLiteral("itemcount"), QString::number(items.size()))
             .add(QStringLiteral("data"), items));
}

void DashboardBridge::PushCardDeviceChange(int kind, const QString &clientNumber, const QString &checked)
{
    // Only the terminal page shows cards; on the main page the change is dropped, and the next
    // card list is built from the datasets anyway.
    if (!m_devicePageLoaded || !m_server.hasConnection())
        return;
    bool ok = false;
    const int number = clientNumber.trimmed().toInt(&ok);
    TQuery &list = DM->QryDeviceList;
    // The list is read again first, so the message carries the row as the database now holds it,
    // and a terminal just added can be found.
    if (!ok || !ReadDeviceList() || !list.locate(QStringLiteral("clientnumber"), {number}))
        return;
    // Every kind other than CardNew goes out as an update.
    const QString cmd = kind == CardNew ? QStringLiteral("send/carddevicenew") : QStringLiteral("send/carddeviceupdate");
    Send(DashboardMessage::Command(cmd).add(QStringLiteral("data"), CardData(list, checked, 0)));
}

void DashboardBridge::PushCardDeviceDelete(const QString &clientNumber)
{
    Send(DashboardMessage::Command(QStringLiteral("send/carddevicedelete")).add(QStringLiteral("deviceno"), clientNumber));
}

void DashboardBridge::PushDashboard()
{
    // The language goes first, so the page has it before the figures arrive. The pushes check the
    // connection one by one, so a page that leaves halfway just misses the rest.
    PushLanguage();
    PushDeviceInfo();
    PushUserInfo();
    PushRegisterInfo();
    PushActiveInfo();
    PushDeviceList();
}

void DashboardBridge::PageConnected()
{
    // The terminal page waits for the device-group tree's list; once chosen, the list goes to every
    // page that connects (a late one, a reloaded one).
    if (!m_devicePageLoaded)
        PushDashboard();
    else if (m_deviceCardsChosen)
        PushCardDeviceList();
}

void DashboardBridge::UpdateDashboardDay()
{
    const QDate yesterday = Today().addDays(-1);
    // The progress window opens with the first progress call, because the total is known only
    // then; a run that never makes one shows no window and needs no EndProgress.
    bool shown = false;
    const auto progress = [&](int, int total, const TEmployee &employee) {
        if (!shown) {
            shown = true;
            m_op.BeginProgress(Resource("StatAtt", "考勤统计分析"), total);
            m_op.ProgressLabel(Resource("StatAttProcess1", "正在进行考勤统计分析，请稍等……"));
        }
        // Handles waiting events, so a stop can take effect between two employees; false passes
        // the stop on to ComputeDayFigures.
        if (!m_op.KeepGoing())
            return false;
        m_op.ProgressLabel(FormatText(Resource("StatAttProcess2", "正在审核员工 %s 的考勤数据……"),
                                      {employee.Name + QLatin1Char('(') + employee.Userid + QLatin1Char(')')}));
        m_op.StepProgress();
        return true;
    };
    const DayFiguresRun run = ComputeDayFigures(*DM, yesterday, progress);
    if (run.figures) {
        // Also after a stop: the figures of the employees done so far.
        if (!StoreDayFigures(*DM, yesterday, *run.figures))
            qCWarning(lcBridge) << "yesterday's dashboard figures were not stored";
        PushUserInfo();
        // The month is brought up to date only while a page is connected, and its figures are
        // pushed only when that succeeded.
        if (m_server.hasConnection() && UpdateDashboardMonth(*DM, Today()))
            PushActiveInfo();
    }
    // BusyFlag is read while the arguments are made, before EndProgress clears it: still set means
    // the run reached its end, cleared means it was stopped.
    if (shown)
        m_op.EndProgress(BusyFlag ? Resource("StatAttProcess3", "考勤统计分析完成！ ")
                                  : Resource("CommProcess3", "考勤统计分析被终止！ "));
}

void DashboardBridge::ReloadCardsAndRun(int operation)
{
    // The cards are read anew for all groups, so the operation covers all the operator's terminals
    // and not just the ones ticked before.
    LoadDeviceCards();
    if (DM->MemDeviceCard.isEmpty() || !m_device)
        return;
    m_device->RunDeviceOperation(operation);
    // Link states may have changed while the operation ran, so the totals are sent again.
    PushDeviceInfo();
}

void DashboardBridge::SetTopFlag(const QString &clientNumber, const QString &topflag)
{
    bool numberOk = false, flagOk = false;
    const int number = clientNumber.trimmed().toInt(&numberOk);
    const int flag = topflag.trimmed().toInt(&flagOk);
    TQuery &list = DM->QryDeviceList;
    // Both texts must be whole numbers and the terminal must be in the list before anything is
    // written.
    if (!numberOk || !flagOk || !ReadDeviceList() || !list.locate(QStringLiteral("clientnumber"), {number}))
        return;
    TQuery q(DM);
    q.setSql(QStringLiteral("update fingerclient set topflag=:topflag, toptime=:toptime where clientnumber=:clientnumber"));
    q.setParam(QStringLiteral("topflag"), flag);
    // The time is written with any flag, so taking a pin away changes toptime too.
    q.setParam(QStringLiteral("toptime"), QDateTime::currentDateTime());
    q.setParam(QStringLiteral("clientnumber"), number);
    if (!q.execSql())
        qCWarning(lcBridge) << "pinning a terminal failed:" << q.lastError();
}

void DashboardBridge::HandleCommand(const QString &cmd, const QJsonObject &message)
{
    const QString right = RightOfCommand(cmd);
    // A long operation handles events while it runs, so a page command can arrive in the middle of
    // it. BusyFlag turns it away: a second "send/statistics" during the first is logged and
    // dropped, not queued.
    if (!LoginUser.LoggedIn || BusyFlag || (!right.isEmpty() && !OperatorMay(right))) {
        qCInfo(lcBridge) << "page command not run:" << cmd;
        return;
    }
    const QJsonValue dataValue = message.value(QStringLiteral("data"));
    // A value that is no object turns into an empty one, so commands that depend on it test
    // dataValue.isObject() first.
    const QJsonObject data = dataValue.toObject();
    const auto text = [](const QJsonObject &object, const char *key) {
        return DashboardServer::TextValue(object.value(QString::fromLatin1(key)));
    };

    if (cmd == QLatin1String("send/topflag")) {
        if (dataValue.isObject())
            SetTopFlag(text(data, "deviceno"), text(data, "topflag"));
    } else if (cmd == QLatin1String("send/opendoor")) {
        // The terminal's number stands in the message itself here and for "send/deviceInfo", while
        // "send/topflag", "send/changeState" and "send/rightClick" carry it inside data. OpenDoor
        // runs only when the card was found.
        if (m_device && SelectDeviceCard(text(message, "deviceno")))
            m_device->OpenDoor();
    } else if (cmd == QLatin1String("send/correctionTime")) {
        ReloadCardsAndRun(SynchroniseClocks);
    } else if (cmd == QLatin1String("send/download")) {
        ReloadCardsAndRun(DownloadNewRecords);
    } else if (cmd == QLatin1String("send/attendance")) {
        m_host.ShowForgottenPunchPage();
    } else if (cmd == QLatin1String("send/statistics")) {
        UpdateDashboardDay();
    } else if (cmd == QLatin1String("send/changeState")) {
        if (!dataValue.isObject())
            return;
        if (SelectDeviceCard(text(data, "id"))) {
            // Only "1" ticks the card; any other value, a missing one included, takes the tick
            // away.
            DM->MemDeviceCard.setValue(QStringLiteral("checked"), text(data, "data") == QLatin1String("1"));
            DM->MemDeviceCard.post();
        }
        // The buttons are refreshed even when no card was found.
        if (m_device)
            m_device->RefreshDeviceButtons();
    } else if (cmd == QLatin1String("send/rightClick")) {
        if (m_device && dataValue.isObject() && SelectDeviceCard(text(data, "id")))
            m_device->ShowTerminalMenu();
    } else if (cmd == QLatin1String("send/deviceInfo")) {
        if (m_device && SelectDeviceCard(text(message, "id")))
            m_device->ShowTerminalInformation();
    }
}
