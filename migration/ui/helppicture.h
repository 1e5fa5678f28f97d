#pragma once
#include <QImage>

class TFrmCirrolift;

// The help picture that the help button shows: the tool's window as it stands (translated, as the
// operator sees it) down to its buttons, with the company code and the password marked 1 and 2, and
// under it, in the window's language, what the two are and where to find them.
QImage DrawHelpPicture(TFrmCirrolift &window);
