#pragma once
// Free-text presets (FreeTrackText.ini): ready-made formatted texts that the
// score editor places on a staff. A preset becomes the text of a free text
// entry through its coded text, the name followed by an inline font code.
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Font style bits of a preset.
enum : uint8_t { ftBold = 1, ftItalic = 2, ftUnderline = 4 };

class TFreeTextObject : public TWoxObject {
public:
    explicit TFreeTextObject(std::string name) : Text(name), Name(std::move(name)) {}

    // CodedText := Name + "@F" + four code characters + FontName.
    void BuildCodedText();
    // Name, Text and the font fields back from CodedText; nothing for a coded
    // text of five characters or fewer.
    void ParseCodedText();
    void WriteIniSection(std::vector<std::string> &lines) const;
    // Applies the first key the line holds; a value that is no number throws
    // EConvertError.
    void ReadIniLine(const std::string &line);

    std::string Text;   // the label of the menus
    std::string Name;   // the text placed in the score
    std::string CodedText;
    std::string FontName = "Times New Roman";
    double FontSize = 20.0;
    int32_t FontColor = 0;
    uint8_t FontStyle = 0;
    int32_t FontOrientation = 0;   // 0 left, 1 centred, 2 right
    bool FrameOn = false;
    int32_t FrameWidth = 1;
    int32_t FrameColor = 0;
    int32_t TextFunction = 0;
};

class TFreeTextPresetList : public TWoxList {
public:
    TFreeTextObject *Preset(int index) const { return SharedItemAs<TFreeTextObject>(index); }
};

extern std::unique_ptr<TFreeTextPresetList> FreeTextPresetList;
extern bool FreeTextPresetsModified;
constexpr const char *FreeTrackTextFileName = "FreeTrackText.ini";

// Replaces the list by the presets of the file and clears the modified flag.
// A missing file is created empty and the list gets the single preset "Fine".
// A line that cannot be read is skipped with a warning.
void LoadFreeTextPresets(const std::string &path, std::unique_ptr<TFreeTextPresetList> &list);
// Rewrites the file when the list exists, modified is set and the file exists.
void SaveFreeTextPresets(const std::string &path, const TFreeTextPresetList *list, bool modified);
