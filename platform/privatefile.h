#pragma once
#include <QString>

// Files that hold personal data or secrets (the database, its backups, err.log, Att.ini) are readable
// by their owner only. Creates the file with mode 0600 when it does not exist; an existing file keeps
// its content and its mode unless truncate is set, which empties it and sets 0600. False (error
// holding the reason) when the file cannot be created.
bool CreatePrivateFile(const QString &path, bool truncate = false, QString *error = nullptr);
