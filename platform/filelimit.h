#pragma once
#include <QString>

// The open-file limit of the process. Every connected terminal holds one descriptor, and the program
// needs its own for its database, settings, logs, browser and sockets besides.
struct OpenFileLimit
{
    unsigned long long soft = 0; // what the process may open now
    unsigned long long hard = 0; // how far it may raise that itself
    bool raised = false;         // the soft limit was raised to the hard one
};

// The most terminals the device library connects at once.
inline constexpr int MaxTerminals = 2047;
// Descriptors kept for the program's own files and sockets beside the terminals.
inline constexpr int OwnDescriptors = 256;

// Raises the soft limit to the hard limit (a start with the common soft limit of 1,024 would let
// about a thousand idle connections take every descriptor), and returns the limits as they are then.
OpenFileLimit RaiseOpenFileLimit();

// The number of terminals a limit leaves room for beside the program's own descriptors.
int TerminalsThatFit(unsigned long long limit);
// A line for the log when MaxTerminals do not fit under the limit; empty when they do.
QString OpenFileLimitNote(const OpenFileLimit &limit);
