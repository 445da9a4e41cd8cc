#pragma once
// What the commands of the song tool share.
#include <memory>
#include <string>
#include <vector>

class TTapeSong;

enum SongToolExit { Done = 0, CannotRead = 1, WrongArguments = 2, CannotWrite = 3 };

// The song of the file, or nullptr after a message on standard error.
std::unique_ptr<TTapeSong> Open(const std::string &path);

// songtool render IN OUT [--arrangement N] [--pages A-B] [--dpi D]; args
// are the arguments after "render".
int Render(const std::vector<std::string> &args);
