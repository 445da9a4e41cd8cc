/*
 * Keeps free text presets as sections of an ini file and packs a single text with its font into
 * one coded string. Loading replaces the list, opens a preset at each section line and hands the
 * following key lines to it; saving has each preset append its section and writes all lines at
 * once. The coded string is a separate, shorter form that leaves out colours, frame width and text
 * function.
 */
#include "notation/freetext.h"

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "notation/deffile.h"

#include <algorithm>
#include <cmath>
#include <charconv>

std::unique_ptr<TFreeTextPresetList> FreeTextPresetList;
bool FreeTextPresetsModified = false;

namespace {

// Stores 0..254 as the bytes 1..255, so a coded string holds no zero byte from here; size 20
// becomes byte 21. Values outside the range are clamped.
char CodeChar(int32_t value)
{
    return char(uint8_t(std::clamp(value, 0, 254) + 1));
}

int32_t CodeValue(char c)
{
    return int32_t(uint8_t(c)) - 1;
}

int32_t CleanedInt(const std::string &value)
{
    return StrToInt32(CleanNumberText(value));
}

}  // namespace

void TFreeTextObject::BuildCodedText()
{
    // Style bits start at 2: bold with a frame is 2 + 16 = 18, stored as byte 19.
    const int32_t style = ((FontStyle & ftBold) ? 2 : 0) + ((FontStyle & ftItalic) ? 4 : 0) +
                          ((FontStyle & ftUnderline) ? 8 : 0) + (FrameOn ? 16 : 0);
    // The size character holds sizes up to 254.
    const int32_t size = int32_t(std::clamp(std::nearbyint(FontSize), 0.0, 254.0));
    // After the name come "@F", four code characters (orientation, a constant 0, style, size) and
    // the font name up to the end. ParseCodedText relies on these positions.
    CodedText = Name + "@F" + CodeChar(FontOrientation) + CodeChar(0) + CodeChar(style) + CodeChar(size) + FontName;
}

void TFreeTextObject::ParseCodedText()
{
    // Five characters or fewer leave every field as it was, the name included.
    if (CodedText.size() <= 5)
        return;
    const size_t at = CodedText.find('@');
    Name = CodedText.substr(0, at);
    Text = Name;
    // "@F" and the four codes take six characters from the "@". With fewer, only Name and Text are
    // set and the font fields keep their values; with exactly six, the font name becomes empty.
    if (at == std::string::npos || CodedText.size() < at + 6)
        return;
    const std::string codes = CodedText.substr(at + 2);
    FontOrientation = CodeValue(codes[0]);
    const int32_t style = CodeValue(codes[2]);
    FontStyle = uint8_t(((style & 2) ? ftBold : 0) | ((style & 4) ? ftItalic : 0) | ((style & 8) ? ftUnderline : 0));
    FrameOn = (style & 16) != 0;
    FontSize = CodeValue(codes[3]);
    FontName = codes.substr(4);
}

void TFreeTextObject::WriteIniSection(std::vector<std::string> &lines) const
{
    lines.push_back("[" + Name + "]");
    // Text equal to the name is left out, as are styles that are off, a missing frame and a zero
    // text function.
    if (Text != Name)
        lines.push_back("Text=" + Text);
    lines.push_back("FontName=" + FontName);
    // One decimal with the locale's separator ("20.0" or "20,0").
    char size[64];
    // to_chars writes a point in any locale, so the separator is exchanged afterwards; ReadIniLine
    // normalizes it again before converting.
    const auto written = std::to_chars(size, size + sizeof size, FontSize, std::chars_format::fixed, 1);
    std::string sizeText(size, written.ptr);
    std::replace(sizeText.begin(), sizeText.end(), '.', LocaleDecimalSeparator());
    lines.push_back("FontSize=" + sizeText);
    lines.push_back("FontColor=" + std::to_string(FontColor));
    if (FontStyle & ftBold)
        lines.push_back("FontBold=1");
    if (FontStyle & ftItalic)
        lines.push_back("FontItaly=1");
    if (FontStyle & ftUnderline)
        lines.push_back("FontUnderlined=1");
    if (FontOrientation == 1 || FontOrientation == 2)
        lines.push_back("FontOrientation=" + std::to_string(FontOrientation));
    if (FrameOn) {
        lines.push_back("FrameOn=1");
        lines.push_back("FrameWidth=" + std::to_string(FrameWidth));
        lines.push_back("FrameColor=" + std::to_string(FrameColor));
    }
    if (TextFunction != 0)
        lines.push_back("TextFunction=" + std::to_string(TextFunction));
    lines.push_back("");
}

void TFreeTextObject::ReadIniLine(const std::string &line)
{
    const size_t equals = line.find('=');
    const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    // The key is looked for anywhere in the line and the first match in the chain wins, while the
    // value starts after the first "=".
    auto holds = [&line](const char *key) { return line.find(key) != std::string::npos; };
    if (holds("Text="))
        Text = value;
    else if (holds("FontName="))
        FontName = value;
    else if (holds("FontSize="))
        FontSize = StrToReal(NormalizeDecimalSeparator(value));
    else if (holds("FontColor="))
        FontColor = CleanedInt(value);
    else if (holds("FontBold=")) {
        // Bold assigns the whole style while italic and underline add to it, so the bold line has
        // to come first, as WriteIniSection writes it.
        if (value == "1")
            FontStyle = ftBold;
    } else if (holds("FontItaly=")) {
        if (value == "1")
            FontStyle |= ftItalic;
    } else if (holds("FontUnderlined=")) {
        if (value == "1")
            FontStyle |= ftUnderline;
    } else if (holds("FontOrientation=")) {
        const int32_t orientation = CleanedInt(value);
        FontOrientation = orientation >= 0 && orientation <= 2 ? orientation : 0;
    } else if (holds("FrameOn=")) {
        if (value == "1")
            FrameOn = true;
    } else if (holds("FrameWidth="))
        FrameWidth = CleanedInt(value);
    else if (holds("FrameColor="))
        FrameColor = CleanedInt(value);
    else if (holds("TextFunction="))
        TextFunction = CleanedInt(value);
}

void LoadFreeTextPresets(const std::string &path, std::unique_ptr<TFreeTextPresetList> &list)
{
    list = std::make_unique<TFreeTextPresetList>();
    FreeTextPresetsModified = false;
    // A missing file is created empty, which also lets a later SaveFreeTextPresets pass its own
    // existence check. The list then starts with one preset.
    if (!TextFileExists(path)) {
        WriteDefinitionLines(path, {});
        list->Add(std::make_unique<TFreeTextObject>("Fine"));
        return;
    }
    const std::vector<std::string> lines = ReadDefinitionLines(path);
    TFreeTextObject *current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty())
            continue;
        if (line[0] == '[') {
            auto preset = std::make_unique<TFreeTextObject>(ClosedSectionName(line));
            // The list takes ownership in the next step; the raw pointer stays valid because the
            // preset itself does not move.
            current = preset.get();
            list->Add(std::move(preset));
            continue;
        }
        // Lines ahead of the first section have no preset to go to and are passed over without a
        // warning.
        if (!current || line.find('=') == std::string::npos)
            continue;
        try {
            current->ReadIniLine(line);
        } catch (const SonaviaError &error) {
            // The index counts from 0, the warning from 1. The preset stays in the list with what
            // its other lines set.
            WarnDefinitionLine(path, int(i) + 1, SkippedLineText(error.what()));
        }
    }
}

void SaveFreeTextPresets(const std::string &path, const TFreeTextPresetList *list, bool modified)
{
    // An unmodified list, or a file removed since loading, writes nothing. The flag comes in by
    // value, so FreeTextPresetsModified is not reset here.
    if (!list || !modified || !TextFileExists(path))
        return;
    std::vector<std::string> lines;
    for (int i = 0; i < list->Count(); ++i)
        list->Preset(i)->WriteIniSection(lines);
    WriteDefinitionLines(path, lines);
}
