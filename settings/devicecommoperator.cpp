/*
 * Swaps the global device hooks for ones that forward to an operator interface, and puts the saved
 * set back on destruction.
 */
#include "settings/devicecommoperator.h"

// The hooks are copied before the body replaces them. The lambdas hold op by reference, so it must
// outlive this object.
TDeviceCommOperator::TDeviceCommOperator(OperatorInterface &op) : m_saved(DeviceCommHooks), m_progress(op)
{
    TDeviceCommHooks &h = DeviceCommHooks;
    h.progress = &m_progress;
    h.showInfo = [&op](const QString &caption, const QString &text, int picture) {
        op.Inform(caption, text, picture == int(InfoPicture::Failure) ? InfoPicture::Failure : InfoPicture::Information);
    };
    // The answer is a number: 1 when confirmed, 2 otherwise.
    h.showSure = [&op](const QString &caption, const QString &text) { return op.AskSure(caption, text).confirmed ? 1 : 2; };
    h.sureChecked = [] { return 2; };
    h.setInterfaceEnabled = [&op](bool enabled) { op.SetBusy(!enabled); };
    h.progressBegin = [&op](const QString &caption) { op.BeginProgress(caption, 0); };
    h.progressLabel = [&op](const QString &text) { op.ProgressLabel(text); };
    h.progressFinished = [&op] { op.EndProgress(); };
}

TDeviceCommOperator::~TDeviceCommOperator()
{
    DeviceCommHooks = m_saved;
}
