#pragma once
// Text in memory is single-byte in the program's code page (Windows-1252 by
// default, Windows-1250 or GBK by language); it is converted only at the edges.
#include <QString>
#include <string>
#include <string_view>

// Selects the code page by its codec name ("windows-1252", "windows-1250", "GBK").
void SetCodePage(const char *codecName);
const char *CurrentCodePage();

std::string CodePageToUtf8(std::string_view text);
std::string Utf8ToCodePage(std::string_view utf8);   // unmappable characters become '?'
std::string Utf16ToCodePage(std::u16string_view text);
QString ToQString(std::string_view text);
std::string FromQString(const QString &text);
