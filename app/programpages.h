#pragma once
// Every page of the program's work area, in the order the main window builds them. The program and
// the tests of its main window register the same list.
class TPageRegistry;

void RegisterProgramPages(TPageRegistry &pages);
