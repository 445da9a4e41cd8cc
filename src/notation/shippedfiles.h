#pragma once
// Definition files the program ships (grip libraries, the accordion map)
// are read from the user's data folder; a missing one starts as a copy of
// the shipped file in the program folder.
#include <string>

// When fileName does not exist and the program folder holds a file of the
// same name, copies that file there. True when fileName exists afterwards.
bool CopyShippedFile(const std::string &fileName);
