/*
 * Loads one operator group with a single joined query on the shared DM->Qry, then fills the rights
 * check boxes from its first row and the user list from all its rows. The query stays open on
 * return.
 */
#include "core/ui/operatorgroup.h"

#include "core/db/datamodule.h"
#include "core/login/operatorlogin.h"
#include "core/messagepump.h"
#include "core/ui/rightscheckboxes.h"

#include <QListWidget>

int ShowOperatorGroup(const QString &groupName, QWidget *rightsPage, QListWidget *L_User)
{
    L_User->clear();
    TQuery &query = DM->Qry;
    query.close();
    query.setSql(QStringLiteral("select OPGroup.*, OPInfo.OPID, OPInfo.OPName from OPGroup"
                                " left join OPInfo on OPGroup.OPGroupID = OPInfo.OPGroupID"
                                " where OPGroup.OPGroupName = :OPGroupName order by OPInfo.OPID"));
    query.setParam(QStringLiteral("OPGroupName"), groupName);
    TRightsWords words{};
    int groupId = 0;
    if (query.open() && !query.isEmpty()) {
        query.first();
        groupId = query.fieldByName(QStringLiteral("OPGroupID")).asInteger();
        words = GroupRightsWords(query);
    }
    // For an unknown group or a failed query the words are still the initial ones, so the previous
    // group's rights do not stay on show.
    ShowRightsCheckboxes(rightsPage, words);
    if (query.isOpen()) {
        for (query.first(); !query.eof(); query.next()) {
            ProcessMessages();
            const QString name = query.fieldByName(QStringLiteral("OPName")).asString();
            // The left join gives a group without operators one row with no name.
            if (!name.isEmpty())
                L_User->addItem(name);
        }
    }
    return groupId;
}
