#pragma once
// Reads of a settings store for the option pages: the catalogue's default
// where it names the id, else the page's own; a missing item is created.
#include <cstdint>
#include <string>

class TConfigFile;

int32_t StoreInteger(TConfigFile &store, int32_t id, int32_t fallback);
bool StoreBoolean(TConfigFile &store, int32_t id, bool fallback);
std::string StoreString(TConfigFile &store, int32_t id, const std::string &fallback);
