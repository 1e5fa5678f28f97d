#pragma once
// The creation script sql/createdb.sql that the database step runs on a new server database, cut
// into the batches it runs one at a time: a line that is exactly "GO" ends a batch; every other line
// joins the batch after one blank (so a statement must not rely on its line breaks); a line of more
// than three characters that begins with "/*" counts as a blank; whatever follows the last "GO" is
// not run. Batches are trimmed, and one that holds only blanks is left out.
#include <QString>
#include <QStringList>

QStringList CreationScriptBatches(const QString &script);

// The delivered script in the program folder.
QString CreationScriptPath();
