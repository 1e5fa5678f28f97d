#pragma once
#include "checkins.h"
#include "core/db/gridmodel.h"
#include "dbtest.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <memory>

// A grid on 100,000 check-ins read on demand, on a fresh database of the test's kind.
class CheckinGrid : public DbTest
{
public:
    static constexpr int Rows = 100000;
    static constexpr int Page = TGridModel::PageRows;

protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        m_query.setModule(DM);
        QString error;
        ASSERT_TRUE(FillCheckins(kind(), Rows, &error)) << error.toStdString();
        m_query.setSql(CheckinQuery);
        ASSERT_TRUE(m_query.openOnDemand(Page)) << m_query.lastError().toStdString();
        m_model = std::make_unique<TGridModel>(&m_query);
        for (const char *field : {"Logid", "Userid", "CheckTime", "CheckType", "Sensorid", "Checked"})
            m_model->addColumn({QString(), QString::fromLatin1(field), QString::fromLatin1(field)});
        m_model->setKeyField(QStringLiteral("Logid"));
    }
    void TearDown() override
    {
        m_model.reset();
        m_query.close();
        DbTest::TearDown();
    }
    QString Cell(int row, int column) const { return m_model->data(m_model->index(row, column)).toString(); }
    // Whether the query's reader still holds its snapshot of the data: on SQLite a checkpoint cannot copy
    // back a change made after the reader began; on PostgreSQL the reader's session stays in its transaction.
    bool ReaderHoldsSnapshot()
    {
        if (kind() == DbKind::PostgreSQL)
            return Scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                         " and pid <> pg_backend_pid() and state = 'idle in transaction'"))
                       .toInt()
                   > 0;
        Exec(QStringLiteral("update Checkinout set Exported = coalesce(Exported, 0) + 1 where Logid = 1"));
        TQuery checkpoint(DM);
        checkpoint.setSql(QStringLiteral("pragma wal_checkpoint(passive)")); // busy, frames, frames copied back
        return checkpoint.open() && checkpoint.value(2).toInt() < checkpoint.value(1).toInt();
    }
    static QStringList ReaderConnections()
    {
        return QSqlDatabase::connectionNames().filter(QRegularExpression(QStringLiteral("^stlx_reader_")));
    }

    TQuery m_query{nullptr};
    std::unique_ptr<TGridModel> m_model;
};
