#include "core/language.h"
#include "core/settings.h"
#include "platform/appdir.h"
#include "platform/instancelock.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstanceLock instance;
    if (!instance.acquire()) {
        QMessageBox::information(nullptr, QStringLiteral("Tallyra"), QStringLiteral("Already running"));
        return 0;
    }
    QObject::connect(&instance, &InstanceLock::quitRequested, &app, &QApplication::quit);

    const QStringList languages = ListLanguages();
    const LoadedSettings loaded = LoadSettings(languages, {[&](int index) { SetCurrentLanguage(languages.value(index)); }, {}, {}});
    SetCurrentLanguage(loaded.language);

    QMainWindow window;
    window.setWindowTitle(TranslateText(QStringLiteral("FrmMain"), QStringLiteral("FrmMain.Caption"), QStringLiteral("Stellanox")));
    auto *label = new QLabel(window.windowTitle() + QStringLiteral("\n") + AppDir());
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1366, 768);
    window.show();
    return app.exec();
}
