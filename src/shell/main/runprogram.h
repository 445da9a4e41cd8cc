#pragma once
// The program: its command line, the start, one running instance per user,
// the main window and the event loop. app/main.cpp, the tests and the start
// benchmark call it.
#include <functional>
#include <string>

class TVanto;

struct TRunHooks {
    // Called with the shown main window before the event loop runs.
    std::function<void(TVanto &)> WindowShown;
};

// Returns the exit status: 0 after a normal end, also for --help, --version
// and a start that handed its file to the running program; 1 without a
// display or when the start failed; 2 for an unknown option.
int RunProgram(int argc, char **argv, const TRunHooks &hooks = {});

// The application's name, version and desktop file for the platform.
void NameApplication();

// The version text of --version.
std::string ProgramVersionText();
// The program's version number ("0.1").
std::string ProgramVersion();
