#pragma once

// True while a long operation may go on. The operation sets it when it starts and tests it on every
// item; the progress window's Stop button clears it. Main thread only.
extern bool BusyFlag;

// Handles the pending events of the application, so that timers, results and the Stop button work
// during a long loop on the main thread. Does nothing on any other thread.
void ProcessMessages();

// Waits the given milliseconds while handling events. On any thread other than the main thread it only
// waits. Zero or a negative time handles the pending events once and returns.
void DelayWithMessages(int milliseconds);

// True while a long operation on the main thread handles events through ProcessMessages or
// DelayWithMessages: whatever such an event starts runs in the middle of that operation (and of its
// open transaction, if it has one).
bool HandlingMessagesOfAnOperation();
