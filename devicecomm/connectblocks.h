#pragma once
// The fixed-size blocks the device library takes to dial and authenticate a terminal, built one way
// for every caller (the start-up's calls and the operations on one terminal).
#include "devicelib/vantrel_sdk.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The port a terminal is dialled on: 0 and 33302 (the face terminals' own port) mean 5010.
int TerminalConnectPort(int commPort);

// The 16-byte address block: the IP address text, zero-filled. Empty when the text is longer than 15
// characters or not 8-bit: a cut address would dial another computer.
QByteArray TerminalAddressBlock(const QString &ipAddress);

// The authentication block: user name and password in zero-filled 12-byte fields. nullopt when one
// does not fit or is not 8-bit: a cut password never matches, so none is sent.
std::optional<STLX_AUTH_STRU> AuthenticationBlock(const QString &userName, const QString &password);
