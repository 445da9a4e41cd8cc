#pragma once
// What the text code needs of Qt Core: converters for the code pages other
// than Windows-1252, Unicode normalisation and the system locale's decimal
// point. The definitions here are weak: a program that does without Qt Core
// (the command-line song tool) defines its own, and the linker then drops
// these with their calls into Qt.
#include <string>
#include <string_view>

// The text of bytes in the named code page (a Qt codec name such as
// "windows-1250" or "GBK"); valid is false when there is no such converter.
// A byte sequence the page does not define gives U+FFFD.
std::u16string DecodeWithCodec(const char *codec, std::string_view bytes, bool &valid);
// The bytes of text in the named code page; what the page lacks comes out as
// the converter's substitute, which does not decode back to the character.
std::string EncodeWithCodec(const char *codec, std::u16string_view text);
// The UTF-8 text in Unicode normalisation form C.
std::string NormalizeNfc(std::string_view utf8);
// The decimal point of the system's locale: ',' or '.'.
char SystemDecimalPoint();
