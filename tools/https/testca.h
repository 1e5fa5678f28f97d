#pragma once
#include <QByteArray>

// A certificate authority made up for one test run, and a server certificate it signed for
// 127.0.0.1 and localhost. Nothing is written to disk.
struct TestCertificates
{
    QByteArray caPem;
    QByteArray serverCertPem;
    QByteArray serverKeyPem;
};

TestCertificates MakeTestCertificates();
