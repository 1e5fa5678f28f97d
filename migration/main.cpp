#include "migration/migrationsettings.h"
#include "migration/ui/TFrmCirrolift.h"

#include <QApplication>

// Cirrolift: copies the company's data from the main program's database to the cloud service.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("StellanoxCloud 导入工具"));
    TFrmCirrolift window(LoadMigrationSettings());
    window.show();
    return app.exec();
}
