#pragma once
#include <QByteArray>

// Whether a downloaded file is missing bytes by what the file itself says. The update server's answer
// carries no size or checksum of its own, and a server that announces too short a length hands over a
// cut file that HTTP cannot tell from a whole one. Two kinds of file say what they must hold: a
// program or library (ELF) names in its header where its header tables lie, and those tables where
// its segments and sections lie; a zip archive (upgrade.zip, workbooks) records each entry's size and
// CRC in its central directory at the end. Any other file says nothing and counts as whole.
bool IsIncompleteFile(const QByteArray &bytes);
