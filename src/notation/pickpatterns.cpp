/*
 * Parses pick pattern text into TPick objects grouped by style. Letters collect flags on a pending
 * pick and a note digit completes it, so letters stand before their digit, and those after the
 * last digit are dropped. The loader builds a new list section by section and adds each pattern to
 * the style opened last.
 */
#include "notation/pickpatterns.h"

#include "foundation/textfile.h"
#include "notation/deffile.h"

#include <cctype>
#include <vector>

std::unique_ptr<TGitiStyleList> PickStyleList;

namespace {

// Indexed by the codes NoteCode returns, in 1/48 of a whole note: "2." is code 1 and lasts 36, "2"
// is code 2 and lasts 24.
constexpr int32_t NoteLengths[11] = {48, 36, 24, 16, 18, 12, 8, 9, 6, 4, 3};

void ReplaceFlag(uint16_t &flags, uint16_t from, uint16_t to)
{
    flags = uint16_t((flags & ~from) | to);
}

void ApplyLetter(TPick &pick, char letter)
{
    uint16_t &flags = pick.PickFlags;
    switch (letter) {
    case 'P': flags |= pfP; break;
    case 'I': flags |= pfI; break;
    case 'M': flags |= pfM; break;
    case 'A': flags |= pfA; break;
    case 'L': flags |= pfL; break;
    case 'U': flags |= pfU; break;
    // A second D turns pfD into pfDD, and a D after U gives pfUD, so the order of the letters
    // matters.
    case 'D':
        if (flags & pfD)
            ReplaceFlag(flags, pfD, pfDD);
        else if (flags & pfU)
            ReplaceFlag(flags, pfU, pfUD);
        else
            flags |= pfD;
        break;
    case 'G':
        if (flags & pfU)
            ReplaceFlag(flags, pfU, pfUG);
        // Not an else branch: after "DU" both bits are set and G replaces both. With neither set,
        // G does nothing.
        if (flags & pfD)
            ReplaceFlag(flags, pfD, pfDG);
        break;
    case 'H':
        // Once set, pfH stays, so "HDH" ends as pfH with pfDH, while "DH" gives pfDH alone.
        if (flags & pfH) {
            if (flags & pfU)
                ReplaceFlag(flags, pfU, pfUH);
            if (flags & pfD)
                ReplaceFlag(flags, pfD, pfDH);
        } else if (flags & pfU) {
            ReplaceFlag(flags, pfU, pfUH);
        } else if (flags & pfD) {
            ReplaceFlag(flags, pfD, pfDH);
        } else {
            flags |= pfH;
        }
        break;
    default: break;
    }
}

// The note value code of a digit, with dotted forms of 2, 4 and 8; -1 for
// a character that is no note digit.
int NoteCode(char digit, bool dotted)
{
    switch (digit) {
    case '1': return 0;
    case '2': return dotted ? 1 : 2;
    case '3': return 3;
    case '4': return dotted ? 4 : 5;
    case '5': return 6;
    case '8': return dotted ? 7 : 8;
    case '9': return 9;
    case '6': return 10;
    default: return -1;
    }
}

}  // namespace

int32_t PickNoteLength(uint8_t noteValue)
{
    return noteValue < 11 ? NoteLengths[noteValue] : 0;
}

void TPatternObject::Parse(std::string_view source)
{
    Picks.ClearItems();
    TotalLength = 0;
    LeadingPlus = false;
    std::string text(source);
    for (char &c : text)
        c = char(std::toupper(uint8_t(c)));
    std::unique_ptr<TPick> pending;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '+') {
            LeadingPlus = LeadingPlus || i == 0;
            ++i;
            continue;
        }
        const bool canDot = c == '2' || c == '4' || c == '8';
        const bool dotted = canDot && i + 1 < text.size() && text[i + 1] == '.';
        const int code = NoteCode(c, dotted);
        if (code < 0) {
            if (!pending)
                pending = std::make_unique<TPick>();
            ApplyLetter(*pending, c);
            ++i;
            continue;
        }
        if (!pending)
            pending = std::make_unique<TPick>();
        pending->NoteValue = uint8_t(code);
        i += dotted ? 2 : 1;
        pending->Velocity = 100;
        // Digits after V belong to the velocity up to the next other character. "4V90+8" is a
        // quarter at 90 and an eighth, 18 in total, while "4V908" is a single pick.
        if (i + 1 < text.size() && text[i] == 'V') {
            ++i;
            int32_t velocity = 0;
            while (i < text.size() && std::isdigit(uint8_t(text[i]))) {
                // The cap at 1000 keeps a long run of digits from overflowing. The result is then
                // limited to 127, and 0 or no digits at all gives 100.
                velocity = std::min(velocity * 10 + (text[i] - '0'), 1000);
                ++i;
            }
            pending->Velocity = uint8_t(velocity == 0 ? 100 : std::min(velocity, 127));
        }
        TotalLength += NoteLengths[code];
        // The move leaves pending null, so the next letter or digit starts a fresh pick.
        Picks.Add(std::move(pending));
    }
}

void TGitiStyle::AddPatternLine(const std::string &line)
{
    const size_t equals = line.find('=');
    auto pattern = std::make_unique<TPatternObject>(line.substr(0, equals));
    pattern->Parse(QuotedValue(line));
    Patterns.Add(std::move(pattern));
}

void LoadGuitarPicksIni(const std::string &path, std::unique_ptr<TGitiStyleList> &list)
{
    list = std::make_unique<TGitiStyleList>();
    if (!TextFileExists(path))
        return;
    TGitiStyle *current = nullptr;
    for (const std::string &line : ReadDefinitionLines(path)) {
        if (line.empty())
            continue;
        if (line[0] == '[') {
            auto style = std::make_unique<TGitiStyle>(ClosedSectionName(line));
            current = style.get();
            // Until a first section has set current, pattern lines have no style to go to and are
            // ignored.
            list->Add(std::move(style));
        } else if (current && line.find('=') != std::string::npos) {
            current->AddPatternLine(line);
        }
    }
}
