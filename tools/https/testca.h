#pragma once
#include <QByteArray>
#include <QSslConfiguration>

// A certificate authority made up for one test run, and a server certificate it signed for
// 127.0.0.1 and localhost. Nothing is written to disk.
struct TestCertificates
{
    QByteArray caPem;
    QByteArray serverCertPem;
    QByteArray serverKeyPem;
};

TestCertificates MakeTestCertificates();

// A client configuration that trusts the test authority (and nothing else), for the clients' test hooks.
QSslConfiguration TrustingTestAuthority(const TestCertificates &certificates);
