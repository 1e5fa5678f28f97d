#pragma once

// The end of a process has a deadline too: once its work is done, what remains (the windows' and the
// embedded browser's teardown, library threads, handlers at exit) gets `seconds`; a process still
// there then says so on standard error and ends with exitCode. Call it once the work is done.
void EndProcessAfter(int seconds, int exitCode);
