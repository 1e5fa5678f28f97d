#pragma once
// Step 4 of the set-up wizard: the employee sheet. The operator saves a copy of the template of the
// wizard's language (ACMode/<language>.xlsx), fills it in outside the program and imports it into
// Userinfo. The step is optional: Next is refused only while an import runs and after one that could
// not read its sheet.
//
// The sheet is the personnel tab's employee sheet (its first eleven columns), read through the same
// reader and the same bounds: a sheet that cannot be read, or a cell that does not fit its column,
// stores nothing ("ErrorExcel"). Each row then updates the employee with the same id in any letter
// case (his attendance flags untouched) or adds a new one, whose id must follow the suite's rule (1 to
// 12 digits, no leading 0; a row that breaks it counts as wrong); a department name that Dept does not
// hold gives the head company.
#include "core/operatorinterface.h"
#include "settings/wizard/guidemode.h"

#include <QString>
#include <functional>

class TDM;

class TFrmYGset : public TFrmGuideMode
{
public:
    // The columns of the employee sheet that this step reads.
    static constexpr int SheetColumns = 11;

    TFrmYGset(TDM &dm, OperatorInterface &op, const TWizardContext &context);

    void inReturn() override;

    // The delivered template of the wizard's language.
    QString TemplatePath() const;
    // img2Click: a copy of the template under a file name the operator chooses; an existing file is
    // never replaced ("Msg241"). True when copied ("Msg240" and the name).
    bool SaveTemplate();
    QString downpath; // the copy saved last

    enum class ImportEnd { Cancelled, Unreadable, Imported };
    // btn1Click: the file, the reminder that the departments come first, then the rows.
    ImportEnd Import();
    // Imports a chosen sheet: what Import does after the operator's two answers.
    ImportEnd ImportSheet(const QString &path);
    int stored() const { return m_stored; }
    int wrong() const { return m_wrong; }

    // lbl12: the progress and the result of the last import.
    QString resultLine;
    // Told after every change of resultLine; the window shows it and handles pending events.
    std::function<void(const QString &)> onProgress;

private:
    void progress(const QString &line);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TWizardContext &m_context;
    int m_stored = 0;
    int m_wrong = 0;
};
