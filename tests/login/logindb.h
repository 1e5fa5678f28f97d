#pragma once
// The database fixture of the login tests: a fresh database of each kind with the windows' application.
#include "../database/dbtest.h"
#include "../support/test_application.h"

#include "core/login/operatorlogin.h"

#include <QTimer>
#include <QStringList>

class LoginDbTest : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        DbTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        LoginUser = {};
        LoginUser.LoggedIn = false;
    }
    // An operator group with the given words (others 0); returns its id.
    int AddGroup(const QString &name, std::initializer_list<std::pair<int, int>> words)
    {
        QStringList columns{"OPGroupName"}, values{":name"};
        QVariantMap params{{"name", name}};
        for (const auto &[word, value] : words) {
            columns << QStringLiteral("OPGroupPower%1").arg(word);
            values << QStringLiteral(":w%1").arg(word);
            params.insert(QStringLiteral("w%1").arg(word), value);
        }
        Exec(QStringLiteral("insert into OPGroup (%1) values (%2)").arg(columns.join(','), values.join(',')), params);
        return Scalar("select OPGroupID from OPGroup where OPGroupName = :name", {{"name", name}}).toInt();
    }
    int AddOperator(const QString &name, const QString &storedPassword, int groupId)
    {
        Exec("insert into OPInfo (OPName, OPPwd, OPGroupID) values (:name, :pwd, :grp)",
             {{"name", name}, {"pwd", storedPassword}, {"grp", groupId}});
        return Scalar("select OPID from OPInfo where OPName = :name", {{"name", name}}).toInt();
    }
};

// Closes every information box that opens while it lives, noting its message.
class InfoBoxCatcher : public QObject
{
public:
    InfoBoxCatcher();
    QStringList messages;

private:
    QTimer m_timer;
};
