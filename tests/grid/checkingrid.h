#pragma once
#include "checkins.h"
#include "core/db/gridmodel.h"
#include "dbtest.h"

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
    static int ReaderConnections()
    {
        int n = 0;
        for (const QString &name : QSqlDatabase::connectionNames())
            n += name.startsWith(QLatin1String("stlx_reader_")) ? 1 : 0;
        return n;
    }

    TQuery m_query{nullptr};
    std::unique_ptr<TGridModel> m_model;
};
