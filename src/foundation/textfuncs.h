#pragma once
// Line readers and writers of the key=value text formats, the "xxx"
// placeholder of translated texts, token cutters and the number cleaners
// every numeric reader relies on. Texts are single-byte code-page strings.
//
// Numbers: integers are plain decimal; reals use the locale's decimal
// separator when written, and readers accept either a comma or a point.
// Conversions of a text that is no valid number after cleaning throw
// EConvertError ("'%s' ist kein gültiger Integerwert" / "... Gleitkommawert").
#include <cstdint>
#include <string>
#include <string_view>

// ---- Locale decimal separator -------------------------------------------

// The decimal separator of the user's locale: ',' or '.'.
char LocaleDecimalSeparator();
// Overrides the locale's separator (tests); 0 returns to the locale's own.
void SetLocaleDecimalSeparator(char separator);

// ---- Standard converters -------------------------------------------------

// Optional sign and decimal digits, 32-bit range; anything else throws EConvertError.
int32_t StrToInt32(std::string_view text);
// Optional sign, digits and at most one locale decimal separator (at least
// one digit); anything else throws EConvertError.
double StrToReal(std::string_view text);

// ---- Readers of a key anywhere in a line ---------------------------------
// The key includes its leading blank and its "=" (" Size="); search is
// case-sensitive. The line itself is not changed.

// Text behind the key, CleanNumberText, converted; 0 when the key is missing.
int32_t KeyInt(std::string_view line, std::string_view key);
// Only the key is removed (digits before it take part), CleanIntText,
// converted; the default when the key is missing or the value lies outside
// minimum..maximum.
int32_t KeyIntRange(std::string_view line, std::string_view key, int32_t minimum, int32_t maximum,
                    int32_t def);
// Only the key is removed, CleanRealText, converted; 0 when the key is missing.
double KeyReal(std::string_view line, std::string_view key);
// True exactly when the text behind the key, upper-cased, is "TRUE".
bool KeyBool(std::string_view line, std::string_view key);
// 2 for "TRUE", 1 for "FALSE" (any case), 0 for anything else or a missing key.
uint8_t KeyTriState(std::string_view line, std::string_view key);
// The text between the quote right behind the key and the line's last character.
std::string KeyQuotedText(std::string_view line, std::string_view key);

// ---- Readers of the value after the first "=" of a line ------------------
// 0, false or empty when the line has no "=".

int32_t ValueInt(std::string_view line);                         // CleanIntText
int32_t ValueIntScaled(std::string_view line, int32_t factor);   // ValueInt * factor; ERangeError beyond 32 bits
double ValueReal(std::string_view line);                         // CleanNumberText
bool ValueBool(std::string_view line);
int32_t ValueMm(std::string_view line);                          // MmTextToUnits
// The text after "="; the line loses everything up to and including the "=".
std::string ValueText(std::string &line);
// Bits of the letters after "=": F 1, K 2, U 4, R 8 (anywhere in the rest);
// the line loses everything up to and including the "=".
uint8_t ValueFontStyle(std::string &line);

// ---- Writers --------------------------------------------------------------

std::string BoolText(bool flag);                  // "TRUE" / "FALSE"
std::string TriStateText(int state);              // 2 "TRUE", 1 "FALSE", else ""
std::string QuotedText(std::string_view text);    // 'text'
// Without its first and last character when longer than one character.
std::string Unquote(std::string_view text);
// "F " bold, "K " italic, "U " underline, "R " strike-out, in this order.
std::string FontStyleLetters(bool bold, bool italic, bool underline, bool strikeOut);
uint8_t FontStyleBits(bool bold, bool italic, bool underline, bool strikeOut);   // 1, 2, 4, 8

// ---- The "xxx" placeholder of translated texts ---------------------------

std::string TextBeforeXxx(std::string_view text);   // empty without "xxx"
// The part after "xxx" and the one character behind it; empty without "xxx".
std::string TextAfterXxx(std::string_view text);
// TextBeforeXxx + " " + value + " " + TextAfterXxx.
std::string ReplaceXxx(std::string_view text, std::string_view value);
// The value exactly in place of "xxx" (the text unchanged without it).
std::string PutIntoXxx(std::string_view text, std::string_view value);

// ---- Cutting and searching -----------------------------------------------

// The part before the first separator; text loses it and the separator.
// Without a separator: the whole text, and text becomes empty.
std::string CutToken(std::string &text, std::string_view separator);
// As CutToken, but without the separator: empty result, text unchanged.
std::string CutAtText(std::string &text, std::string_view separator);
// The part before the first c; text loses it and c. Without c: empty result,
// text unchanged.
std::string CutAtChar(std::string &text, char c);
std::string SplitAtChar(std::string &text, char c);
// The text behind the first sub; the whole text when sub is absent.
std::string TextAfterFirst(std::string_view text, std::string_view sub);
// Every occurrence removed, repeatedly, also those formed by a removal.
std::string RemoveAllOf(std::string_view text, std::string_view sub);
// Removes sub from the start while the text begins with it.
std::string TrimLeadingText(std::string_view text, std::string_view sub);
std::string RemoveFirstText(std::string_view text, std::string_view sub);
bool HasLineBreakChars(std::string_view text);   // tab, LF or CR
bool EndsWithBlank(std::string_view text);

// ---- Number cleaners and converters ---------------------------------------

// Digits and a minus in the first position; empty or a lone "-" gives "0".
std::string CleanIntText(std::string_view text);
// Digits, the first comma or point as the locale separator, a leading minus;
// one leading zero before a digit is removed ("007" gives "07").
std::string CleanNumberText(std::string_view text);
inline std::string CleanNumberTextB(std::string_view text) { return CleanNumberText(text); }
// Digits, the last comma or point as the locale separator, a leading minus.
std::string CleanRealText(std::string_view text);
// The whole-number part of CleanNumberText written back as digits; "-" gives
// "0", values past 32 bits the bound. Never throws.
std::string NormalizeIntText(std::string_view text);
// Blanks removed, CleanNumberText, converted.
int32_t TextToInt(std::string_view text);
// CleanIntText, converted; the value when in 0..255, else def.
uint8_t ByteFromText(std::string_view text, uint8_t def);
// Every comma and point becomes the locale separator.
std::string NormalizeDecimalSeparator(std::string_view text);
std::string RemoveBlanks(std::string_view text);
void KeepDigits(std::string &text);
