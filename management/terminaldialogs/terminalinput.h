#pragma once
// What the terminal dialogs accept from the operator before anything reaches a terminal: addresses,
// MAC addresses, ports, card numbers and model texts, each read by one function that every dialog
// uses, plus the terminal password the parameter dialog proposes.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// A dotted IPv4 address of exactly four numbers 0-255. Shortened forms ("10.1") are refused, and so
// is 255.255.255.255, which no terminal can take as its own or its server's address.
std::optional<std::array<std::uint8_t, 4>> ParseIpv4(const QString &text);
// Six pairs of hexadecimal digits joined by "-".
std::optional<std::array<std::uint8_t, 6>> ParseMac(const QString &text);
// A port 1-65535.
std::optional<std::uint16_t> ParsePort(const QString &text);
// A decimal card number a terminal can store: 0 to 4294967294, since FFFFFFFF means "no card". An
// empty text is no card and valid.
bool CardNumberValid(const QString &text);

// The MAC editor's key rule: the separators and the first three octets are fixed, so a key typed at
// a caret position 0-8 becomes the character the text must have there (the prefix's, or "-"); from
// position 9 on hexadecimal digits and "-" pass as typed (upper case). Null: the key is dropped.
QChar MacEditorKey(int caret, QChar key, const QString &prefix);
// The "XX-XX-XX-" prefix of a MAC text (the terminal's own maker prefix).
QString MacPrefix(const std::array<std::uint8_t, 27> &netConfig);

// The model picture dist/static/<model>.png of the program folder, when the model text is made only
// of letters, digits, "+", "_" and "-" and the file exists; empty otherwise.
QString ModelPicturePath(const QString &model);

// The password the parameter dialog's defaults button proposes: [System] DefaultTerminalPassword of
// Att.ini (stored scrambled), "58046" when the setting is absent.
QString DefaultTerminalPassword();
inline const QString ShippedTerminalPassword = QStringLiteral("58046");
