// Time from the start of Tallyra to its login window: on a fresh copy of the program folder (the
// database is created on the way) and on a folder whose database holds 1,000 and then 10,000 employees.
// The reference is the least any Qt Widgets program pays for the same: a process that shows a bare
// dialog on the same platform, started the same way (this program again, with --bare-dialog).
//   startup_bench [program folder] [runs]
#include "tests/support/tallyra_process.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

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

// The reference: this program started again to show a bare dialog, timed to its "shown" line.
double TimeToBareDialog(const QString &temp)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-dialog")});
    QByteArray log;
    double elapsed = -1;
    if (process.waitForStarted(10000) && WaitForLine(process, log, "login window shown", 60000))
        elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return elapsed;
}

int ShowBareDialog(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Login"));
    dialog.show();
    QTimer::singleShot(0, &app, [&app] {
        std::fprintf(stderr, "login window shown\n");
        app.quit();
    });
    return app.exec();
}

// Adds the employees numbered from..to.
bool AddEmployees(const QString &database, int from, int to)
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"), false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(database);
    if (!db.open())
        return false;
    QSqlQuery query(db);
    db.transaction();
    query.prepare(QStringLiteral("insert into Userinfo (Userid, Name, Deptid, Cardnum) values (?, ?, 1, ?)"));
    for (int i = from; i <= to; ++i) {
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

void PrintRow(const char *what, const std::vector<double> &times, double reference)
{
    const double median = Median(times);
    std::printf("  %-22s %7.1f ms  min %7.1f  max %7.1f   median %5.1fx the bare dialog\n", what, median,
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()), median / reference);
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-dialog") == 0)
        return ShowBareDialog(argc, argv);
    QCoreApplication app(argc, argv);
    const QString delivered = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(STLX_PROGRAM_DIR);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString temp = dir.path() + QStringLiteral("/tmp");
    QDir().mkpath(temp);

    std::vector<double> bare;
    for (int run = 0; run < runs; ++run)
        bare.push_back(TimeToBareDialog(temp));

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
    const QString database = program + QStringLiteral("/DB/Stellanox.db");
    std::vector<double> thousand, filled;
    if (!AddEmployees(database, 1, 1000))
        return 1;
    for (int run = 0; run < runs; ++run)
        thousand.push_back(TimeToLogin(program, temp));
    if (!AddEmployees(database, 1001, 10000))
        return 1;
    for (int run = 0; run < runs; ++run)
        filled.push_back(TimeToLogin(program, temp, &filledSteps));

    const double reference = Median(bare);
    std::printf("start to login window, %d runs each:\n", runs);
    PrintRow("bare Qt dialog:", bare, reference);
    PrintRow("fresh folder:", fresh, reference);
    PrintRow("1,000 employees:", thousand, reference);
    PrintRow("10,000 employees:", filled, reference);
    std::printf("  goal: 10,000 employees <= 700 ms: %s\n", Median(filled) <= 700 ? "met" : "NOT met");
    std::printf("\nsteps of the last fresh start (seconds since the process began):\n%s", freshSteps.constData());
    std::printf("steps of the last start with 10,000 employees:\n%s", filledSteps.constData());
    return 0;
}
