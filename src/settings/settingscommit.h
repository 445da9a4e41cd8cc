#pragma once
// The settings commit: a dialog edits a working copy of the program's
// settings store, and its OK hands the copy over here. The program's store
// takes the copy's items in place and is written at once; the process-wide
// spacing tables follow it; one settings change with the ids that differ
// goes to the hub, where the scores hear it. Cancel drops the copy: nothing
// before OK reaches the store. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TConfigFile;

struct TSettingsCommit {
    std::vector<int32_t> Changed;   // ascending
    std::string WriteError;         // empty when the store was written (or nothing changed)
};

// A working copy of the store: its items of every kind.
std::unique_ptr<TConfigFile> WorkingSettingsCopy(const TConfigFile &store);

// Takes the working copy into store. Nothing differing: nothing written,
// nothing published. A failed write keeps the values in force for the run
// and returns the error's text; the change is published all the same.
TSettingsCommit CommitSettings(TConfigFile &store, const TConfigFile &working);

// The same for the program's store (SettingsFile), a failed write said in a
// message box over the owner. The ids that changed.
std::vector<int32_t> CommitProgramSettings(QWidget *owner, const TConfigFile &working);
