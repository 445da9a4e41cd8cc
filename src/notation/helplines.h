#pragma once
// Help-line layouts (helplines.ini): named sets of thin guide lines shown over
// the score pages on screen, either fixed on the page or placed relative to
// each staff, horizontal or vertical.
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class THelpLine : public TWoxObject {
public:
    THelpLine() = default;
    static std::unique_ptr<THelpLine> CreateCopy(const THelpLine &source) { return std::make_unique<THelpLine>(source); }
    // "line page/horz  100 " for a page line at 100.
    std::string GetCaption() const;
    // From the line after index up to the line beginning with "<>" (index
    // left there). A line that cannot be read is skipped with a warning.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName = {});
    void WriteText(std::vector<std::string> &lines) const;

private:
    void ReadKeyLine(const std::string &line);

public:
    int32_t LineType = 0;    // 0 page line, 1 note line
    int32_t Alignment = 0;   // 0 horizontal, 1 vertical
    int32_t Pos = 0;         // page units
    int32_t Color = 0xC0C0C0;
};

class THelpLineLayout : public TWoxObject, public TWoxList {
public:
    explicit THelpLineLayout(std::string name) : LayoutName(std::move(name)) {}
    static std::unique_ptr<THelpLineLayout> CreateCopy(const THelpLineLayout &source);
    THelpLine *Line(int index) const { return SharedItemAs<THelpLine>(index); }
    // From the line after index up to the line beginning with "{}" (index left
    // there). A line that cannot be read is skipped with a warning naming fileName.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName = {});
    void WriteText(std::vector<std::string> &lines) const;

    std::string LayoutName;
    bool Orientation = false;   // portrait
    int32_t LayoutIdx = 2;      // paper format index
    int32_t Width = 1000;
    int32_t Height = 1400;
};

class THelpLineLibrary : public TWoxList {
public:
    explicit THelpLineLibrary(std::string fileName = {}) : FileName(std::move(fileName)) {}
    static std::unique_ptr<THelpLineLibrary> CreateCopy(const THelpLineLibrary &source);
    THelpLineLayout *Layout(int index) const { return SharedItemAs<THelpLineLayout>(index); }
    void LoadFromFile(const std::string &fileName);
    // Writes every layout to FileName in place of the file; throws EWriteError.
    void SaveToFile() const;

    std::string FileName;
    bool Modified = false;
};

extern std::unique_ptr<THelpLineLibrary> HelpLineLibrary;
constexpr const char *HelpLineFileName = "helplines.ini";

// True when the file exists and its first line holds "<!helpline version=".
bool IsHelpLineFile(const std::string &fileName);
// The start-up step: the library of the file, or an empty one naming it.
void LoadHelpLineLibrary(const std::string &fileName, std::unique_ptr<THelpLineLibrary> &library);
