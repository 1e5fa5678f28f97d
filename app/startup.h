#pragma once
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class TDM;
class TSetupWizard;

// The steps of the start-up, each reported on this category ("stlx.startup") so that the time to the
// login window can be measured from outside.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Runs the first-start wizard the program start made (the setup subsystem's); false when the program
// must end. Without a wizard the first start only records that it happened ([System] firstTime) and
// goes on.
bool RunFirstStart(const QString &language, TSetupWizard *wizard);

// Leftovers of a self-update and the working folders: the updater's temporary file swapped in,
// upgrade.zip unpacked (and deleted only after a complete unpack), Log, DB and Text created. False when
// a folder cannot be made; error then names the folder. What the operator must hear of besides (a
// refused Update.tmp or upgrade.zip, an incomplete unpack) goes to the log and into problems, one
// text each in the program's language.
bool PrepareProgramFolder(const QString &appDir, QString *error = nullptr, QStringList *problems = nullptr);

// The code conversion tables, filled once before the database is opened.
void FillCodeTables();

// Opens the database a connection string names and brings it to the current schema: the upgrade, the
// delivered upgrade scripts, the attendance states and parameters loaded, then the fingerprint view
// the pages share. False when the connection
// cannot be opened (error holds the reason); nothing else is tried then.
// First a restore that ended half-way is completed or undone (RecoverInterruptedRestore); what was done
// goes to the log and, in the program's language, into problems, or into notices when the restore was
// completed (the news of a start that went right; into problems too when notices is not given).
bool OpenProgramDatabase(TDM &dm, const QString &connectionString, QString *error = nullptr, QStringList *problems = nullptr,
                         QStringList *notices = nullptr);
