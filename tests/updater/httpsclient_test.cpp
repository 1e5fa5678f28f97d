// The one HTTPS client of the update check, the updater and the migration tool: what it sends, and
// which answers count as failed requests.
#include "core/httpsclient.h"
#include "updater_fixture.h"

namespace {
using Action = HttpsTestServer::Action;

// Paths are given without a leading slash because baseUrl ends in one: "f" here is "/f" in
// setReply. The small limits, one second and 1000 bytes, are what the failing cases below run
// into.
HttpsRequest Request(const HttpsTestServer &server, const char *path)
{
    HttpsRequest r;
    r.url = QUrl(server.baseUrl() + QLatin1String(path));
    r.timeoutMs = 1000;
    r.maxBytes = 1000;
    return r;
}

TEST_F(UpdaterTest, HttpsClientPostsTheBodyAndHeadersAndReturnsTheAnswer)
{
    HttpsClient client;
    // The client must be given the test authority, or the server's certificate would be rejected.
    client.setSslConfiguration(*Options().ssl);
    server->setReply("/api/login", {200, "{\"code\":0}", "application/json"});
    HttpsRequest request = Request(*server, "api/login");
    request.method = "POST";
    request.body = "{\"a\":\"b\"}";
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "text/html, */*"}};
    const HttpsResponse response = client.send(request);
    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"code\":0}");
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->requests()[0].method, "POST");
    EXPECT_EQ(server->requests()[0].body, "{\"a\":\"b\"}");
    // The server keeps header names in lower case, whatever case the client sent.
    EXPECT_EQ(server->requests()[0].headers.value("content-type"), "application/json");
}

// A failed request returns no body, even when part of one arrived, and always an error text.
TEST_F(UpdaterTest, HttpsClientFailsOnEveryBrokenAnswer)
{
    struct Case
    {
        const char *what;
        HttpsTestServer::Reply reply;
    };
    // The truncated body of 800 bytes is under the limit, so it fails for being incomplete; 1001
    // bytes is one over, so it fails for size alone.
    const Case cases[] = {
        {"error status", {500, "oops"}},
        {"not found", {404, "missing"}},
        {"dropped", {200, "x", "text/plain", Action::Drop}},
        {"truncated", {200, QByteArray(800, 'x'), "text/plain", Action::Truncate}},
        {"no answer (time-out)", {200, "x", "text/plain", Action::Hang}},
        {"larger than allowed", {200, QByteArray(1001, 'x')}},
    };
    // One client serves all rounds, so a failure must leave it usable for the next request.
    HttpsClient client;
    client.setSslConfiguration(*Options().ssl);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server->setReply("/f", c.reply); // the same answer to the client's own retry of a dropped request
        const HttpsResponse response = client.send(Request(*server, "f"));
        EXPECT_FALSE(response.ok);
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_FALSE(response.error.isEmpty());
    }
    // Exactly the allowed size passes.
    server->setReply("/f", {200, QByteArray(1000, 'x')});
    // The limit is inclusive: 1000 bytes pass with maxBytes at 1000.
    EXPECT_TRUE(client.send(Request(*server, "f")).ok);

    // A plain http address is never asked.
    const qsizetype sent = server->requests().size();
    HttpsRequest plain = Request(*server, "f");
    plain.url.setScheme("http");
    EXPECT_FALSE(client.send(plain).ok);
    // The count is compared, not just the result, to show that the refusal comes before anything
    // is sent.
    EXPECT_EQ(server->requests().size(), sent);
}
} // namespace
