#pragma once
// Plugs the terminal dialogs into the device tab's commands: each single-terminal command opens its
// window after its first step succeeded, and adding, changing a terminal and the bells open theirs.
#include <functional>

class OperatorInterface;
class QWidget;
class TDeviceTab;

// owner: the page whose window the dialogs are shown over. showDeviceList: the device list brought to
// the front after a terminal was added from the search list (may be empty).
void InstallTerminalDialogs(TDeviceTab &tab, OperatorInterface &op, QWidget *owner, std::function<void()> showDeviceList = {});
