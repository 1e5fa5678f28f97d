#pragma once
// A database of each kind with an operator logged in who holds every right of the settings pages,
// and a scripted operator that answers the questions and keeps every message.
#include "core/language.h"
#include "core/operatorrights.h"
#include "dbtest.h"
#include "tests/support/scriptedoperator.h"

#include <initializer_list>

// Rights word 1 with the area and the given items (3 attendance parameters, 4 departments, 5 states,
// 6 leave classes, 7 work codes, 8 holidays).
inline std::int32_t SystemWord(std::initializer_list<int> items)
{
    std::int32_t word = 1;
    for (int k : items)
        word |= 1 << k;
    return word;
}

// The scripted operator, also keeping the picture of each message.
class PictureOperator : public ScriptedOperator
{
public:
    QList<InfoPicture> pictures;
    void Inform(const QString &caption, const QString &text, InfoPicture picture) override
    {
        ScriptedOperator::Inform(caption, text, picture);
        pictures << picture;
    }
};

class SettingsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        FontSet = TFontSet();
        LoginUser = TLoginUser();
        LoginUser.ID = 7;
        LoginUser.Name = QStringLiteral("CLERK");
        LoginUser.Power[1] = SystemWord({3, 4, 5, 6, 7, 8});
    }
    void TearDown() override
    {
        LoginUser = TLoginUser();
        FontSet = TFontSet();
        DbTest::TearDown();
    }

    // The operator log's texts of the logged-in operator, oldest first.
    QStringList LogLines()
    {
        QStringList lines;
        TQuery q(DM);
        q.setSql(QStringLiteral("select OPlog from OPLog where OPid = :op order by Logid"));
        q.setParam(QStringLiteral("op"), LoginUser.ID);
        if (q.open())
            for (q.first(); !q.eof(); q.next())
                lines << q.fieldByName(QStringLiteral("OPlog")).asString();
        return lines;
    }

    // A message as the scripted operator records it: the information box's caption and text.
    static QString Box(const char *text) { return MsgBoxCaption + QLatin1Char('|') + QString::fromUtf8(text); }

    PictureOperator op;
};
