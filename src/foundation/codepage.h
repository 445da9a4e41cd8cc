#pragma once
// Text in memory is single-byte in the program's code page (Windows-1252 by
// default, Windows-1250 or GBK by language); it is converted only at the edges.
// A character the code page lacks is kept all the same: the marker byte
// ForeignMark followed by the character's UTF-8 bytes. Every conversion here
// reads and writes that form, so such a character survives the model, the
// windows and the files that hold Unicode; a writer of 8-bit text asks
// ForeignCharacters first.
#include <QString>
#include <string>
#include <string_view>

// Selects the code page by its codec name ("windows-1252", "windows-1250", "GBK").
void SetCodePage(const char *codecName);
const char *CurrentCodePage();

inline constexpr char ForeignMark = '\x1A';

// True when no byte is 128 or more: the same text in every code page and in UTF-8.
bool IsAscii(std::string_view text);
std::string CodePageToUtf8(std::string_view text);
std::string Utf8ToCodePage(std::string_view utf8);   // characters the page lacks marked
std::string Utf16ToCodePage(std::u16string_view text);
// The characters of text the code page lacks, each once, in order of first
// appearance (UTF-8); empty when every character is a code-page byte.
std::string ForeignCharacters(std::string_view text);
// Drops the text's last character: a marked one whole, else its last byte.
void DropLastCharacter(std::string &text);
// The text cut to at most limit bytes between characters: a marked one stays whole or goes.
std::string FirstBytesWhole(std::string text, size_t limit);
// The text with each character the code page lacks as '?' (what a file of
// 8-bit text can hold).
std::string WithoutForeignCharacters(std::string_view text);
// Appends the code point (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string &out, char32_t c);
QString ToQString(std::string_view text);
std::string FromQString(const QString &text);
