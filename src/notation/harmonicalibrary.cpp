/*
 * Loads accordion layouts from a map file into a list and keeps one shared list for the program.
 * The constructor creates a missing file, lets FileVersion choose between two loaders, and adds a
 * default layout if nothing was loaded. Both loaders let THarmonicaLayout parse one layout at a
 * time from a shared line index, and turn a SonaviaError into text in problems_, so a bad layout
 * does not stop the ones behind it.
 */
#include "notation/harmonicalibrary.h"

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/textfile.h"
#include "notation/shippedfiles.h"


namespace {

constexpr const char *MapFileName = "HarmonicaMap.ini";
constexpr const char *VersionLine = "// Version 2 //";

std::unique_ptr<THarmonicaLibrary> GlobalLibrary;

std::string SkippedLayoutText(size_t line, const std::string &reason)
{
    return ErrorText(17802, "Layout in Zeile %1 übergangen: %2", std::to_string(line), reason);
}

void AddProblem(std::string &problems, const std::string &text)
{
    problems += (problems.empty() ? "" : "; ") + text;
}

// A missing map file: a copy of the shipped map when the program folder has
// one, else the single line "NoMap".
void CreateMapFile(const std::string &fileName)
{
    // The "NoMap" line lacks the version marker, so such a file goes to LoadOldFormat.
    if (!CopyShippedFile(fileName))
        WriteTextLines(fileName, {"NoMap"});
}

}  // namespace

THarmonicaLibrary::THarmonicaLibrary(const std::string &fileName, std::string *problem)
{
    if (!TextFileExists(fileName))
        CreateMapFile(fileName);
    if (FileVersion(fileName) == 2)
        LoadVersion2(fileName);
    else
        LoadOldFormat(fileName);
    // Index 0 therefore exists after construction, even when every layout was skipped.
    if (Count() == 0)
        Add(std::make_unique<THarmonicaLayout>("NewLayout"));
    // Overwritten in any case: an empty string means nothing was skipped.
    if (problem)
        *problem = problems_;
}

THarmonicaLayout *THarmonicaLibrary::GetLayout(int index) const
{
    if (index == -1 || index >= Count())
        return nullptr;
    if (index < 0)
        throw ERangeError(ListIndexText(index));
    return SharedItemAs<THarmonicaLayout>(index);
}

int THarmonicaLibrary::FileVersion(const std::string &fileName)
{
    if (!TextFileExists(fileName))
        return 1;
    const std::vector<std::string> lines = ReadTextLines(fileName);
    return !lines.empty() && lines.front().find(VersionLine) != std::string::npos ? 2 : 1;
}

// Adds to the list and to problems_ without clearing either.
void THarmonicaLibrary::LoadVersion2(const std::string &fileName)
{
    const std::vector<std::string> lines = ReadTextLines(fileName);
    for (size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].find("<HarmonicaLayout>") == std::string::npos)
            continue;
        auto layout = std::make_unique<THarmonicaLayout>("noName");
        const size_t start = index;
        try {
            // Leaves index on the end tag, and the loop's own step moves past it. Add runs only
            // after a complete read, so a half-read layout never reaches the list.
            layout->ReadText(lines, index, "</HarmonicaLayout>");
            Add(std::move(layout));
        } catch (const SonaviaError &error) {
            AddProblem(problems_, SkippedLayoutText(start + 1, error.what()));
            // The exception left index somewhere inside the block; moving to its end tag keeps the
            // remaining lines from being searched for a new start.
            while (index < lines.size() && lines[index].find("</HarmonicaLayout>") == std::string::npos)
                ++index;
        }
    }
}

void THarmonicaLibrary::LoadOldFormat(const std::string &fileName)
{
    const std::vector<std::string> lines = ReadTextLines(fileName);
    size_t index = 0;
    while (index < lines.size()) {
        const size_t start = index;
        bool found = false;
        try {
            std::unique_ptr<THarmonicaLayout> layout = THarmonicaLayout::CreateFromOldText(lines, index, found);
            if (found)
                Add(std::move(layout));
        } catch (const SonaviaError &error) {
            AddProblem(problems_, SkippedLayoutText(start + 1, error.what()));
            // Resumes behind the next line containing "[]": if that is at index 9, reading goes on
            // at 10. Without one, index ends past the list, which also stops the loop.
            while (index < lines.size() && lines[index].find("[]") == std::string::npos)
                ++index;
            ++index;
        }
        if (index == start)
            ++index;   // never stand still on a line
    }
}

THarmonicaLibrary &HarmonicaLibrary()
{
    // The path is put together at the first call, so DataFolder must be set by then and end with a
    // separator.
    if (!GlobalLibrary)
        GlobalLibrary = std::make_unique<THarmonicaLibrary>(DataFolder + MapFileName);
    return *GlobalLibrary;
}

void FreeHarmonicaLibrary()
{
    // References obtained from HarmonicaLibrary end here; the next call reads the file again.
    GlobalLibrary.reset();
}
