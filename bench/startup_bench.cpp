// Time from the start of Tallyra to its login window: on a fresh copy of the program folder (the
// database is created on the way) and on a folder whose database holds 10,000 employees.
//   startup_bench [program folder] [runs]
#include "tests/support/tallyra_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {
// Starts Tallyra in the folder, waits for the login window, asks it to quit. Milliseconds, or -1.
double TimeToLogin(const QString &program, const QString &temp, QByteArray *startupLines = nullptr)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    QByteArray log;
    double elapsed = -1;
    if (StartTallyra(process, program, temp) && WaitForLine(process, log, "login window shown", 60000))
        elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    RequestTallyraQuit(temp);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    if (elapsed < 0)
        std::fprintf(stderr, "no login window:\n%s\n", log.constData());
    if (startupLines) {
        startupLines->clear();
        for (const QByteArray &line : log.split('\n')) {
            if (line.contains("stlx.startup"))
                *startupLines += line + '\n';
        }
    }
    return elapsed;
}

bool AddEmployees(const QString &database, int count)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(database);
    if (!db.open())
        return false;
    QSqlQuery query(db);
    db.transaction();
    query.prepare(QStringLiteral("insert into Userinfo (Userid, Name, Deptid, Cardnum) values (?, ?, 1, ?)"));
    for (int i = 1; i <= count; ++i) {
        query.addBindValue(QString::number(i));
        query.addBindValue(QStringLiteral("Employee %1").arg(i));
        query.addBindValue(QString::number(1000000 + i));
        if (!query.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
            return false;
        }
    }
    return db.commit();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString delivered = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(STLX_PROGRAM_DIR);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString temp = dir.path() + QStringLiteral("/tmp");
    QDir().mkpath(temp);

    std::vector<double> fresh;
    QByteArray freshSteps, filledSteps;
    for (int run = 0; run < runs; ++run) {
        const QString program = dir.path() + QStringLiteral("/fresh%1").arg(run);
        CopyFolder(delivered, program);
        QDir(program + QStringLiteral("/DB")).removeRecursively();
        fresh.push_back(TimeToLogin(program, temp, &freshSteps));
    }

    // The folder of the last fresh run has its database now: fill it and start again.
    const QString program = dir.path() + QStringLiteral("/fresh%1").arg(runs - 1);
    if (!AddEmployees(program + QStringLiteral("/DB/Stellanox.db"), 10000))
        return 1;
    std::vector<double> filled;
    for (int run = 0; run < runs; ++run)
        filled.push_back(TimeToLogin(program, temp, &filledSteps));

    std::printf("start to login window, median of %d runs (min..max):\n", runs);
    std::printf("  fresh folder:           %7.1f ms (%.1f..%.1f)\n", Median(fresh), *std::min_element(fresh.begin(), fresh.end()),
                *std::max_element(fresh.begin(), fresh.end()));
    std::printf("  10,000 employees:       %7.1f ms (%.1f..%.1f)\n", Median(filled),
                *std::min_element(filled.begin(), filled.end()), *std::max_element(filled.begin(), filled.end()));
    std::printf("\nsteps of the last fresh start (seconds since the process began):\n%s", freshSteps.constData());
    std::printf("steps of the last start with 10,000 employees:\n%s", filledSteps.constData());
    return 0;
}
