#pragma once
// What the two programs of the song tool share: songtool, which dumps and
// converts songs without Qt's libraries, and songtool-render beside it, which
// songtool starts for "render" and for the files it needs Qt Core for.
#include <memory>
#include <string>
#include <vector>

class TTapeSong;

enum SongToolExit { Done = 0, CannotRead = 1, WrongArguments = 2, CannotWrite = 3, CannotStart = 127 };

// The language file of the locale's language (LC_ALL, LC_MESSAGES or LANG,
// the first one set: "de..." German, else English) from the program folder.
void LoadLocaleLanguage();

// The song of the file, or nullptr after a message on standard error.
std::unique_ptr<TTapeSong> Open(const std::string &path);

// songtool dump FILE or songtool convert IN OUT [--binary], args from the
// command's word on; the usage and WrongArguments for anything else.
int DumpOrConvert(const std::vector<std::string> &args);

// songtool render IN OUT [--arrangement N] [--pages A-B] [--dpi D]; args
// are the arguments after "render".
int Render(const std::vector<std::string> &args);
