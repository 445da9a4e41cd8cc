// The text forms of accordion layouts: the tagged block of the map file and
// of print tracks, and the sections of the old map-file format.
#include "notation/harmonicafields.h"
#include "notation/harmonicalayout.h"

#include <algorithm>
#include <cctype>
#include <span>

using namespace harmonica_detail;

namespace {

// Puts commas between the numbers and none at the end, so {3,0,7} becomes "3,0,7" and an empty
// span gives an empty string.
std::string JoinNumbers(std::span<const int32_t> values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

}  // namespace

// ---- Text block --------------------------------------------------------------------

void THarmonicaLayout::StartReading()
{
    *this = THarmonicaLayout("Name");
    // Set before any line is read, so a text without these keys keeps 2, 1 and 100.
    Basschannel = 2;
    Chordchannel = 1;
    Velocitybase = 100;
    // -1 marks the value as not given. FinishReading replaces it, so a text that states -1 itself
    // gets the default too.
    DruckBalkenDelta = -1;
}

// Both text readers end here. It has to run after the last line, because the default below depends
// on Taktstriche, whose line may come later than the others, and the two updates work on the
// finished layout.
void THarmonicaLayout::FinishReading()
{
    // With no value read, a layout with Taktstriche gets 50 and one without gets 0. A stated 0 is
    // kept, since it differs from the -1 marker.
    if (DruckBalkenDelta == -1)
        DruckBalkenDelta = Taktstriche ? 50 : 0;
    UpdateKeyTable();
    UpdateRowBounds();
}

// Replaces the whole layout with the block that starts at index. On return index stands on the end
// tag line, not behind it, or at lines.size() when no end tag was found. Too many rows or buttons
// throw ERangeError; the layout is then partly filled and FinishReading has not run.
void THarmonicaLayout::ReadText(const std::vector<std::string> &lines, size_t &index, std::string_view endTag)
{
    StartReading();
    int pushRows = 0, pullRows = 0;
    // Button lines carry a row number but no button number, so the order of the lines gives the
    // position. These counters hold the next free place in each row.
    std::array<int, 2> bassButtons{0, 0};
    // Stores one button line in the next free place of its row. The rest of the line is consumed
    // from the left: first the text, then the push numbers of the voices, then the pull numbers.
    // WriteText must keep the same order.
    auto bassButton = [&](int row, const std::string &line, const char *key, uint8_t flag) {
        int &count = bassButtons[size_t(row)];
        if (count >= HarmonicaBassButtons)
            throw ERangeError(ErrorText(14260, "Mehr als 20 Bassknöpfe in Reihe %1", std::to_string(row + 1)));
        const size_t b = size_t(count++);
        std::string rest = After(line, key);
        BassFlag[size_t(row)][b] = flag;
        BassText[size_t(row)][b] = CutToken(rest, ",");
        // A row's table holds the voices one after another, each HarmonicaBassButtons entries
        // long. Button 3 of voice 1 therefore lies at 3 + HarmonicaBassButtons.
        for (int voice = 0; voice < HarmonicaBassVoices; ++voice)
            BassPush[size_t(row)][b + size_t(HarmonicaBassButtons * voice)] = NumberField(rest);
        for (int voice = 0; voice < HarmonicaBassVoices; ++voice)
            BassPull[size_t(row)][b + size_t(HarmonicaBassButtons * voice)] = NumberField(rest);
    };
    for (; index < lines.size(); ++index) {
        const std::string &line = lines[index];
        // Tested before the keys, so nothing on the end tag line is read as a field.
        if (Has(line, endTag))
            break;
        // Takes the fields listed in LayoutFields, the table WriteText also uses, so a field added
        // there is read and written alike. The keys below need range checks, counters or arrays
        // and are handled one by one.
        ReadFieldKeys(line, *this, LayoutFields);
        if (Has(line, "  nBassRow="))
            nBassRow = CheckedCount(KeyInt(line, "  nBassRow="), HarmonicaBassRows, "nBassRow");
        if (Has(line, "  nBass1="))
            nBass[0] = CheckedCount(KeyInt(line, "  nBass1="), HarmonicaBassButtons, "nBass1");
        if (Has(line, "  nBass2="))
            nBass[1] = CheckedCount(KeyInt(line, "  nBass2="), HarmonicaBassButtons, "nBass2");
        if (Has(line, "  BassDelta="))
            BassDelta = KeyInt(line, "  BassDelta=");
        // Rows are filled in the order of their lines, independently of nDiskantRow. Push and pull
        // rows have separate counters, so the two kinds need not alternate. The equals sign in the
        // key keeps longer names that begin with Druck from matching.
        if (Has(line, "  Druck=")) {
            if (pushRows >= HarmonicaTrebleRows)
                throw ERangeError(ErrorText(14261, "Mehr als 5 Druck-Reihen", {}));
            ReadTrebleLine(After(line, "  Druck="), Druck[size_t(pushRows++)]);
        }
        if (Has(line, "  Zug=")) {
            if (pullRows >= HarmonicaTrebleRows)
                throw ERangeError(ErrorText(14262, "Mehr als 5 Zug-Reihen", {}));
            ReadTrebleLine(After(line, "  Zug="), Zug[size_t(pullRows++)]);
        }
        // The sign and its comma are part of the key, so what follows begins with the button text.
        // "  BassBttn1=+,C,36" goes to row 0 with flag 1, text "C" and 36 as its first push
        // number.
        for (int row = 0; row < 2; ++row) {
            const std::string plus = "  BassBttn" + std::to_string(row + 1) + "=+,";
            const std::string minus = "  BassBttn" + std::to_string(row + 1) + "=-,";
            if (Has(line, plus))
                bassButton(row, line, plus.c_str(), 1);
            else if (Has(line, minus))
                bassButton(row, line, minus.c_str(), 0);
            // The extended text belongs to the button read last in the same row, so its line has
            // to follow that button's line. Before the first button of the row there is no place
            // for it and it is ignored.
            const std::string ext = "  Bass" + std::to_string(row + 1) + "TextExt=";
            if (Has(line, ext) && bassButtons[size_t(row)] > 0)
                BassTextExt[size_t(row)][size_t(bassButtons[size_t(row)] - 1)] = KeyQuotedText(line, ext);
        }
    }
    FinishReading();
}

// Writes the block in the form ReadText takes. The p in front of each block line is the indent;
// the version line goes out without it.
void THarmonicaLayout::WriteText(std::vector<std::string> &out, const std::string &p, bool versionLine) const
{
    if (versionLine)
        out.push_back("// Version 2 //");
    out.push_back(p + "<HarmonicaLayout>");
    WriteFieldKeys(out, p, *this, LayoutFields);
    // The clamp keeps the loop inside the row arrays even if nDiskantRow was set out of range
    // elsewhere. Each row gives a push line and a pull line.
    for (int r = 0; r < std::clamp(nDiskantRow, 0, HarmonicaTrebleRows); ++r) {
        out.push_back(p + "  Druck=" + JoinNumbers(Druck[size_t(r)]));
        out.push_back(p + "  Zug=" + JoinNumbers(Zug[size_t(r)]));
    }
    out.push_back(p + "  nBassRow=" + std::to_string(nBassRow));
    out.push_back(p + "  nBass1=" + std::to_string(nBass[0]));
    out.push_back(p + "  nBass2=" + std::to_string(nBass[1]));
    out.push_back(p + "  BassDelta=" + std::to_string(BassDelta));
    for (size_t row = 0; row < 2; ++row) {
        const std::string n = std::to_string(row + 1);
        for (size_t b = 0; b < size_t(std::clamp(nBass[row], 0, HarmonicaBassButtons)); ++b) {
            // Flag 1 becomes "=+," and 0 becomes "=-,". The voices of BassPush follow the text,
            // then those of BassPull, which is the order bassButton in ReadText expects.
            std::string line = p + "  BassBttn" + n + (BassFlag[row][b] ? "=+," : "=-,") + BassText[row][b];
            for (const auto *table : {&BassPush, &BassPull})
                for (size_t voice = 0; voice < HarmonicaBassVoices; ++voice)
                    line += "," + std::to_string((*table)[row][b + HarmonicaBassButtons * voice]);
            out.push_back(line);
            // Must come directly after its button, because the reader attaches it to the last
            // button of the row. An empty text gets no line.
            if (!BassTextExt[row][b].empty())
                out.push_back(p + "  Bass" + n + "TextExt=" + QuotedText(BassTextExt[row][b]));
        }
    }
    out.push_back(p + "</HarmonicaLayout>");
}

// Expects index on the line before the block and steps over it first. If a version line comes
// next, the call ends with index on it and the layout unchanged. At the end of the lines the size
// test prevents the access, and ReadText then leaves a layout of defaults.
void THarmonicaLayout::ReadEmbedded(const std::vector<std::string> &lines, size_t &index, std::string_view endTag)
{
    ++index;
    if (index < lines.size() && Has(lines[index], "// Version 2 //"))
        return;
    ReadText(lines, index, endTag);
}

// Indents the block by one blank more than its surroundings and leaves out the version line, at
// which ReadEmbedded would stop.
void THarmonicaLayout::WriteEmbedded(std::vector<std::string> &out, const std::string &indent) const
{
    WriteText(out, indent + " ", false);
}

// ---- Old map-file format ---------------------------------------------------------------

namespace {

// The old format's keys, in the order a line is tested for them.
enum TOldKey {
    // The values index OldKeys, so a new key has to be put at the same place in both lists. okNone
    // stays last: it is the size of that table and the result for a line without a known key.
    okDiskantRows, okDruck, okZug, okBassRows, okBass1, okBass2, okBassDelta, okBassButton1, okBassButton2,
    okDiskantVolume, okAkkordVolume, okBassVolume, okTaktstriche, okPausen, okSpezHeader, okAlternateScore,
    okCapitelLetterDown, okDiskantDevice, okDiskantFamily, okDiskantInstr, okChordDevice, okChordFamily,
    okChordInstr, okBassDevice, okBassFamily, okBassInstr, okBasschannel, okChordchannel, okVelocitybase,
    okSubName, okMichlbauer, okSpaceBassChord, okDruckBalkenDelta, okBass1TextExt, okBass2TextExt, okNone
};
// Upper case, because lines are compared in their upper-case form. An entry too few would leave a
// null pointer at the end, which the search would then use.
constexpr const char *OldKeys[okNone] = {
    "NDISKANTROW=", "DRUCK=", "ZUG=", "NBASSROW=", "NBASS1=", "NBASS2=", "BASSDELTA=", "BASSBTTN1=",
    "BASSBTTN2=", "DISKANTVOLUME=", "AKKORDVOLUME=", "BASSVOLUME=", "TAKTSTRICHE=", "PAUSEN=", "SPEZHEADER=",
    "ALTERNATESCORE=", "CAPITELLETTERDOWN=", "DISKANTDEVICE=", "DISKANTFAMILY=", "DISKANTINSTR=",
    "CHORDDEVICE=", "CHORDFAMILY=", "CHORDINSTR=", "BASSDEVICE=", "BASSFAMILY=", "BASSINSTR=", "BASSCHANNEL=",
    "CHORDCHANNEL=", "VELOCITYBASE=", "SUBNAME=", "MICHLBAUER=", "SPACEBASSCHORD=", "DRUCKBALKENDELTA=",
    "BASS1TEXTEXT=", "BASS2TEXTEXT=",
};

// Serves for comparing only; names and values are cut from the original line. The cast to uint8_t
// is needed because toupper is undefined for negative char values, which umlauts in a code page
// can give.
std::string UpperLine(std::string_view line)
{
    std::string upper(line);
    for (char &c : upper)
        c = char(std::toupper(uint8_t(c)));
    return upper;
}

}  // namespace

// Skips lines up to a "[name]" header, then collects keys until "[]" and leaves index behind that
// line, ready for the next call. The result is not null even without a header: it then holds the
// defaults and found is false, so the caller has to test found.
std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateFromOldText(const std::vector<std::string> &lines,
                                                                      size_t &index, bool &found)
{
    auto h = std::make_unique<THarmonicaLayout>();
    h->StartReading();
    found = false;
    int pushRows = 0, pullRows = 0;
    std::array<int, 2> bassButtons{0, 0};
    auto bassButton = [&](int row, std::string value) {
        int &count = bassButtons[size_t(row)];
        // Surplus buttons are dropped here, whereas ReadText throws for them.
        if (count >= HarmonicaBassButtons)
            return;
        const size_t b = size_t(count++);
        // The first field is used up whether or not it is a sign. "+,C,36" gives flag 1, text "C"
        // and 36 as the first number; "C,36" gives the text "?", leaves the flag at its default
        // and also starts the numbers at 36.
        const std::string sign = CutToken(value, ",");
        if (sign == "+" || sign == "-") {
            h->BassFlag[size_t(row)][b] = sign == "+" ? 1 : 0;
            h->BassText[size_t(row)][b] = CutToken(value, ",");
        } else {
            h->BassText[size_t(row)][b] = "?";
        }
        for (auto *table : {&h->BassPush, &h->BassPull})
            for (int voice = 0; voice < HarmonicaBassVoices; ++voice)
                (*table)[size_t(row)][b + size_t(HarmonicaBassButtons * voice)] = NumberField(value);
    };
    for (; index < lines.size(); ++index) {
        const std::string &line = lines[index];
        if (line.empty())
            continue;
        const std::string upper = UpperLine(line);
        // Has to come before the header test, since "[]" also begins with a bracket. The break
        // skips the loop's own increment, so index is advanced here.
        if (upper.find("[]") != std::string::npos) {
            ++index;
            break;
        }
        if (!upper.empty() && upper.front() == '[') {
            found = true;
            // Cuts off the first and last character: "[Steirisch]" has 11, so 9 are taken from
            // position 1. The size test keeps size() - 2 from wrapping around for a lone bracket.
            h->Name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            continue;
        }
        if (!found)
            continue;
        int key = 0;
        while (key < okNone && upper.find(OldKeys[key]) == std::string::npos)
            ++key;
        if (key == okNone)
            continue;
        // The cut counts from the start of the line, so the key has to stand there. "NBASS1=12"
        // has a key of 7 characters and leaves "12".
        const size_t keyLength = std::string_view(OldKeys[key]).size();
        std::string value = line.size() > keyLength ? line.substr(keyLength) : std::string();
        // Numbers are taken from a copy, and only in the cases that call number(), so value stays
        // whole for the text fields and row readers.
        std::string numbers = value;
        auto number = [&] { return NumberField(numbers); };
        switch (TOldKey(key)) {
        // At least one row: a stated 0 becomes 1.
        case okDiskantRows: h->nDiskantRow = std::max(1, CheckedCount(number(), HarmonicaTrebleRows, "nDiskantRow")); break;
        case okDruck:
            if (pushRows < HarmonicaTrebleRows)
                ReadTrebleLine(value, h->Druck[size_t(pushRows++)]);
            break;
        case okZug:
            if (pullRows < HarmonicaTrebleRows)
                ReadTrebleLine(value, h->Zug[size_t(pullRows++)]);
            break;
        case okBassRows: h->nBassRow = std::max(1, CheckedCount(number(), HarmonicaBassRows, "nBassRow")); break;
        case okBass1: h->nBass[0] = CheckedCount(number(), HarmonicaBassButtons, "nBass1"); break;
        case okBass2: h->nBass[1] = CheckedCount(number(), HarmonicaBassButtons, "nBass2"); break;
        case okBassDelta: {
            const int32_t delta = number();
            // Values above 2 become 1, while 2 and anything smaller are kept.
            h->BassDelta = delta > 2 ? 1 : delta;
            break;
        }
        case okBassButton1: bassButton(0, value); break;
        case okBassButton2: bassButton(1, value); break;
        case okDiskantVolume: h->DiskantVolume = number(); break;
        case okAkkordVolume: h->AkkordVolume = number(); break;
        case okBassVolume: h->BassVolume = number(); break;
        // For this and the other switches only 1 means true; 0 or 2 gives false.
        case okTaktstriche: h->Taktstriche = number() == 1; break;
        case okPausen: h->Pausen = number() == 1; break;
        case okSpezHeader: h->ShowSpezHeader = number() == 1; break;
        case okAlternateScore: h->AlternateScore = number() == 1; break;
        case okCapitelLetterDown: h->CapitelLetterDown = number() == 1; break;
        case okMichlbauer: h->Michlbauer = number() == 1; break;
        case okDiskantDevice: h->DiskantDevice = value; break;
        case okDiskantFamily: h->DiskantFamily = value; break;
        case okDiskantInstr: h->DiskantInstr = value; break;
        case okChordDevice: h->ChordDevice = value; break;
        case okChordFamily: h->ChordFamily = value; break;
        case okChordInstr: h->ChordInstr = value; break;
        case okBassDevice: h->BassDevice = value; break;
        case okBassFamily: h->BassFamily = value; break;
        case okBassInstr: h->BassInstr = value; break;
        case okSubName: h->SubName = value; break;
        case okBasschannel: h->Basschannel = ByteValue(number(), "Basschannel"); break;
        case okChordchannel: h->Chordchannel = ByteValue(number(), "Chordchannel"); break;
        case okVelocitybase: h->Velocitybase = ByteValue(number(), "Velocitybase"); break;
        case okSpaceBassChord: h->SpaceBassChord = number(); break;
        case okDruckBalkenDelta: h->DruckBalkenDelta = number(); break;
        case okBass1TextExt:
        case okBass2TextExt: {
            const size_t row = key == okBass1TextExt ? 0 : 1;
            // As in ReadText, the text goes to the last button of its row and is ignored before
            // the first one. Here it is taken as it stands, without the quoted form of the newer
            // block.
            if (bassButtons[row] > 0)
                h->BassTextExt[row][size_t(bassButtons[row] - 1)] = value;
            break;
        }
        case okNone: break;
        }
    }
    h->FinishReading();
    return h;
}
