#pragma once
// The system's open and save dialogs and its folder chooser.
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

// The filter text "description|pattern|description|pattern..." as Qt name
// filters "description (patterns)", one per pair; several patterns of one
// pair are separated by ";" in the filter text. File names here are case
// sensitive while the filter texts are written for any case ("*.TSN"), so
// each pattern is offered in lower and in upper case; "*.*" becomes "*". A
// bracketed pattern list at the end of a description is replaced by these.
// A last description without a pattern is dropped.
QStringList FileDialogNameFilters(std::string_view filter);

// Shows the open dialog (open set) or the save dialog and returns true when
// the user confirmed. fileName pre-fills the name field and receives the
// chosen path; filterIndex (from 1) selects the filter when above 0, and a
// save returns the index of the filter the user chose. Default extension,
// initial folder and title are used when not empty. mustExist: only an
// existing file can be chosen; overwritePrompt: a save asks before an
// existing file is replaced. Cancelling leaves fileName and filterIndex as
// they were. keepCurrentFolder has no effect: the dialogs here never change
// the process's current folder.
bool ShowFileDialog(QWidget *owner, std::string_view defaultExt, std::string_view filter,
                    std::string_view initialFolder, std::string_view title, std::string &fileName,
                    int32_t &filterIndex, bool mustExist, bool overwritePrompt, bool keepCurrentFolder, bool open);

// The system's folder chooser, opened at startFolder; the chosen folder
// without a trailing separator, or empty when the user cancels.
std::string BrowseForFolder(std::string_view title, std::string_view startFolder);
