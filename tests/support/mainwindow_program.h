#pragma once
// The program folder and globals around a main window built in a test: a fresh folder of the test's
// own before, the globals of the run cleared after.
#include "core/db/datamodule.h"
#include "core/login/operatorlogin.h"
#include "core/operatorrights.h"
#include "core/settings.h"
#include "app/programpages.h"
#include "app/ui/TFrmMain.h"
#include "core/ui/TFrmProcess.h"
#include "devicecomm/devicestate.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "tallyra_process.h"

#include <QString>
#include <functional>
#include <memory>

// The delivered languages and pages copied into folder, which becomes the program's folder, with the
// Att.ini of a program that has run before: in the given language, nothing backed up at the exit,
// terminals on a free port of the test's own. False when a copy fails.
inline bool PrepareProgramFolder(const QString &folder, const QString &language)
{
    const QString program = folder + QStringLiteral("/");
    for (const char *part : {"Languages", "dist"})
        if (!CopyFolder(QStringLiteral(STLX_PROGRAM_DIR "/") + QLatin1String(part), program + QLatin1String(part)))
            return false;
    SetAppDir(program);
    IniFile ini = AttIni();
    ini.writeString("System", "Language", language);
    ini.writeString("System", "firstTime", "2026-01-01 00:00:00");
    ini.writeInteger("System", "AutoBackupDB", 0);
    ini.writeInteger("CommSetting", "NETPort", 0);
    return true;
}

// The progress window and the main window on the pages registerPages gives, made and put in the
// program's globals as main() makes them.
inline void MakeMainWindow(std::unique_ptr<TFrmProcess> &process, std::unique_ptr<TFrmMain> &window,
                           const std::function<void(TPageRegistry &)> &registerPages = RegisterProgramPages)
{
    process = std::make_unique<TFrmProcess>();
    FrmProcess = process.get();
    TPageRegistry pages;
    registerPages(pages);
    window = std::make_unique<TFrmMain>(pages);
    FrmMain = window.get();
}

// What a run of the main window leaves in the program's globals, cleared once its window, progress
// window and data module are gone.
inline void ClearProgramGlobals()
{
    FrmProcess = nullptr;
    DM = nullptr;
    LoginUser.LoggedIn = false;
    DeviceSession().closing = false;
    LoginUser = {};
}
