/*
 * Runs a DashboardServer and real web socket clients in one thread over the loopback address.
 * Nothing moves unless the event loop is pumped, so each step that expects a result goes through
 * WaitFor, which processes events until a condition holds. The fixture records the server's
 * signals as a connection count and a list of commands, while a Page records what its own side
 * receives. Tests wait for the server's count as well as the client's state, since the two ends
 * learn of a connection at different moments.
 */
#include "dashboard/dashboardserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QWebSocket>
#include <functional>
#include <gtest/gtest.h>
#include "tests/support/core_application.h"

namespace {

// The condition is tested before any event is processed and once more after the time runs out, so
// a result arriving in the last round still counts. A false return means the limit passed.
bool WaitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A page as the browser opens it: the token in the address and the page's Origin.
struct Page
{
    // The origin goes into the handshake. Both handlers capture this, so a Page has to stay where
    // it was built.
    explicit Page(const QString &origin = "file://") : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &m) { received << m; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }
    // Ends as soon as the socket is connected or has dropped, so a refusal need not use up the
    // whole time limit. The closed flag is not reset, which makes a Page good for one connection.
    bool open(quint16 port, const QString &token)
    {
        socket.open(QUrl(QString("ws://127.0.0.1:%1/?token=%2").arg(port).arg(token)));
        return WaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; })
               && socket.state() == QAbstractSocket::ConnectedState;
    }
    QWebSocket socket;
    QStringList received;
    bool closed = false;
};

class DashboardServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, which the tests read back with port(). A
        // failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(server.open(0));
        QObject::connect(&server, &DashboardServer::pageConnected, [this] { ++connects; });
        QObject::connect(&server, &DashboardServer::pageCommand,
                         [this](const QString &cmd, const QJsonObject &) { commands << cmd; });
    }
    DashboardServer server{DashboardServer::NewToken()};
    int connects = 0;
    QStringList commands;
};
} // namespace

TEST_F(DashboardServerTest, PageWithTokenIsServed)
{
    Page page;
    ASSERT_TRUE(page.open(server.port(), server.token()));
    // The client can report itself connected before the server has announced the page, and a send
    // before that point could find no page to write to.
    ASSERT_TRUE(WaitFor([&] { return connects == 1; }));
    server.send({{"cmd", "send/setlanguage"}, {"language", "English"}});
    ASSERT_TRUE(WaitFor([&] { return page.received.size() == 1; }));
    // The text is compact JSON with its keys in alphabetical order, which is how QJsonObject keeps
    // them.
    EXPECT_EQ(page.received[0], R"({"cmd":"send/setlanguage","language":"English"})");
}

TEST_F(DashboardServerTest, ConnectionsWithoutTokenOrFromOtherOriginsAreRefused)
{
    struct Case
    {
        QString origin, token;
    };
    // Each case spoils one condition and keeps the other right: two have an accepted origin with a
    // bad token, two the right token with a bad origin.
    const Case cases[] = {{"file://", ""}, {"file://", "wrong"}, {"http://evil.example", server.token()}, {"", server.token()}};
    for (const Case &c : cases) {
        Page page(c.origin);
        // The result is ignored; what counts is that the connection ends up closed, whichever
        // moment the refusal comes at.
        page.open(server.port(), c.token);
        EXPECT_TRUE(WaitFor([&] { return page.closed; })) << c.origin.toStdString() << " " << c.token.toStdString();
        server.send({{"cmd", "send/deviceinfo"}});
        QCoreApplication::processEvents();
        EXPECT_TRUE(page.received.isEmpty());
    }
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(server.hasConnection());
}

// The program writes to the page that connected last. A page it replaced may disconnect late (a page
// switch blanks the old browser after the new page connected): that keeps the current page; only the
// current page's own disconnect leaves the program without one.
TEST_F(DashboardServerTest, OnlyTheLastPageIsWrittenToUntilItGoes)
{
    Page first, second;
    ASSERT_TRUE(first.open(server.port(), server.token()));
    ASSERT_TRUE(WaitFor([&] { return connects == 1; }));
    ASSERT_TRUE(second.open(server.port(), server.token()));
    ASSERT_TRUE(WaitFor([&] { return connects == 2; }));
    server.send({{"cmd", "x"}});
    ASSERT_TRUE(WaitFor([&] { return second.received.size() == 1; }));
    EXPECT_TRUE(first.received.isEmpty());

    // Connected after both pages are in, so the count covers just the two closes below.
    int disconnects = 0;
    QObject::connect(&server, &DashboardServer::pageDisconnected, [&] { ++disconnects; });
    first.socket.close();
    ASSERT_TRUE(WaitFor([&] { return first.closed; }));
    // The absence of a signal cannot be waited for. Pumping on gives the server time to notice the
    // first page's close before the checks that nothing changed.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_TRUE(server.hasConnection());
    EXPECT_EQ(disconnects, 0);
    server.send({{"cmd", "y"}});
    ASSERT_TRUE(WaitFor([&] { return second.received.size() == 2; }));

    second.socket.close();
    ASSERT_TRUE(WaitFor([&] { return !server.hasConnection(); }));
    EXPECT_EQ(disconnects, 1);
}

// Page messages are a few dozen bytes: one beyond the limit closes its connection unread, and a page
// that keeps to it is served as before.
TEST_F(DashboardServerTest, OversizedMessagesCloseTheirConnection)
{
    Page page;
    ASSERT_TRUE(page.open(server.port(), server.token()));
    // The padding alone fills the limit, and the 32 characters of JSON around it push the message
    // over.
    const QString padding(int(DashboardServer::MaxMessageBytes), QLatin1Char('x'));
    page.socket.sendTextMessage(QStringLiteral(R"({"cmd":"send/download","pad":"%1"})").arg(padding));
    ASSERT_TRUE(WaitFor([&] { return page.closed; }));
    EXPECT_EQ(page.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(WaitFor([&] { return !server.hasConnection(); }));

    Page next;
    ASSERT_TRUE(next.open(server.port(), server.token()));
    // With at most 3000 letters of padding the message is at most 3032 bytes long.
    next.socket.sendTextMessage(QStringLiteral(R"({"cmd":"send/download","pad":"%1"})").arg(padding.left(3000)));
    ASSERT_TRUE(WaitFor([&] { return commands.size() == 1; }));
    EXPECT_EQ(commands.first(), QStringLiteral("send/download"));
}

TEST_F(DashboardServerTest, OnlyObjectsWithACommandReachTheProgram)
{
    Page page;
    ASSERT_TRUE(page.open(server.port(), server.token()));
    // The last text is the one expected to pass. The one with a leading space is valid JSON with a
    // string command, yet it is expected to be dropped too.
    for (const char *text :
         {"not json", "[1,2]", R"({"data":1})", R"({"cmd":5})", R"( {"cmd":"send/x"})", "{broken", R"({"cmd":"send/download"})"})
        page.socket.sendTextMessage(text);
    // Messages on one socket arrive in order, so the earlier texts have been handled once the last
    // one shows up.
    ASSERT_TRUE(WaitFor([&] { return !commands.isEmpty(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(commands, QStringList({"send/download"}));
}

TEST(DashboardValues, NumbersAndStringsReadAlike)
{
    const QJsonObject data = QJsonDocument::fromJson(R"({"a":5,"b":"5","c":"say \"hi\"","d":12345678901,"e":true})").object();
    // Numbers and booleans become text, a value beyond 32 bits keeps all its digits without an
    // exponent, double quotes inside a string are dropped, and a missing key reads as empty text.
    EXPECT_EQ(DashboardServer::TextValue(data["a"]), "5");
    EXPECT_EQ(DashboardServer::TextValue(data["b"]), "5");
    EXPECT_EQ(DashboardServer::TextValue(data["c"]), "say hi");
    EXPECT_EQ(DashboardServer::TextValue(data["d"]), "12345678901");
    EXPECT_EQ(DashboardServer::TextValue(data["e"]), "true");
    EXPECT_EQ(DashboardServer::TextValue(data["missing"]), "");
}
