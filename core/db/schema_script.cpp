// Writes the PostgreSQL creation script that the setup wizard runs on a new server database, so that the
// delivered file always matches the schema the program upgrades to.
#include "core/db/schema.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    QSaveFile out(QFile::decodeName(argv[1]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(CreationScript(DbKind::PostgreSQL).toUtf8());
    return out.commit() ? 0 : 1;
}
