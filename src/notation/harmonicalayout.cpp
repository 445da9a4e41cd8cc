#include "notation/harmonicalayout.h"

#include "foundation/colors.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cctype>

namespace {

std::string GeneralMidi()
{
    return "General Midi";
}

THarmonicaDeviceSource DeviceSource = &GeneralMidi;

bool Has(std::string_view line, std::string_view key)
{
    return line.find(key) != std::string_view::npos;
}

std::string After(std::string_view line, std::string_view key)
{
    const size_t at = line.find(key);
    return at == std::string_view::npos ? std::string() : std::string(line.substr(at + key.size()));
}

// The next comma-separated field of text reduced to its digits ("0" when
// empty); text loses the field and its comma.
int32_t NumberField(std::string &text)
{
    std::string field = CutToken(text, ",");
    KeepDigits(field);
    if (field.empty())
        return 0;
    if (field.size() > 9)
        throw ERangeError("Zahl zu groß: " + field);
    return std::stoi(field);
}

uint8_t ByteValue(int32_t value, const char *what)
{
    if (value < 0 || value > 255)
        throw ERangeError(std::string(what) + " außerhalb 0..255: " + std::to_string(value));
    return uint8_t(value);
}

int32_t CheckedCount(int32_t value, int32_t maximum, const char *what)
{
    if (value < 0 || value > maximum)
        throw ERangeError(std::string(what) + " außerhalb 0.." + std::to_string(maximum) + ": " +
                          std::to_string(value));
    return value;
}

int32_t ReadInt(ValueReader &reader, int width)
{
    if (width == 2)
        return int16_t(reader.ReadWord());
    return reader.ReadInt32Raw();
}

void WriteInt(ValueWriter &writer, int width, int32_t value)
{
    if (width == 2) {
        if (value < -32768 || value > 32767)
            throw ERangeError("Wert passt nicht in 16 Bit: " + std::to_string(value));
        writer.WriteWord(uint16_t(int16_t(value)));
    } else {
        writer.WriteInt32Raw(value);
    }
}

std::string JoinNumbers(std::span<const int32_t> values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

// Reads the pitch values of a "Druck=" or "Zug=" line into one treble row.
void ReadTrebleLine(std::string values, std::array<int32_t, HarmonicaTrebleButtons> &row)
{
    for (int32_t &pitch : row)
        pitch = NumberField(values);
}

}  // namespace

void SetHarmonicaDeviceSource(THarmonicaDeviceSource source)
{
    DeviceSource = source ? source : &GeneralMidi;
}

std::string HarmonicaDefaultDevice()
{
    return DeviceSource();
}

// ---- Construction ------------------------------------------------------------

THarmonicaLayout::THarmonicaLayout(std::string name) : Name(std::move(name))
{
    DiskantDevice = ChordDevice = BassDevice = HarmonicaDefaultDevice();
    SetDefaultBassTexts();
    UpdateKeyTable();
}

THarmonicaLayout::THarmonicaLayout(TZeroed)
    : nDiskantRow(0), RowLast{}, RowOffset{}, nBassRow(0), nBass{}, BassDelta(0), Basschannel(0), Chordchannel(0),
      Velocitybase(0), Pausen(false), SpaceBassChord(0), StoredBytes{}, DiskantVolume(0), AkkordVolume(0),
      BassVolume(0), DiskantFamily(), ChordFamily(), BassFamily(), DiskantInstr(), ChordInstr(), BassInstr()
{
}

size_t THarmonicaLayout::Treble(int row)
{
    if (row < 1 || row > HarmonicaTrebleRows)
        throw ERangeError("Diskantreihe außerhalb 1..5: " + std::to_string(row));
    return size_t(row - 1);
}

size_t THarmonicaLayout::Button(int button)
{
    if (button < 1 || button > HarmonicaTrebleButtons)
        throw ERangeError("Knopf außerhalb 1..16: " + std::to_string(button));
    return size_t(button - 1);
}

void THarmonicaLayout::SetDefaultBassTexts()
{
    static constexpr const char *row1[10] = {"g", "G", "c", "C", "f", "F", "b", "B", "s", "E"};
    static constexpr const char *row2[10] = {"W", "e", "E", "a", "A", "d", "D", "g", "G", "?"};
    for (auto &row : BassText)
        row.fill(" ");
    for (size_t b = 0; b < 10; ++b) {
        BassText[0][b] = row1[b];
        BassText[1][b] = row2[b];
    }
}

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateCopy() const
{
    auto copy = std::make_unique<THarmonicaLayout>(*this);
    constexpr size_t last = HarmonicaBassRows - 1;
    copy->nBass[last] = 0;
    copy->BassFlag[last].fill(0);
    copy->BassText[last].fill(" ");
    copy->BassPush[last].fill(0);
    copy->BassPull[last].fill(0);
    for (auto &row : copy->BassTextExt)
        row.fill({});
    copy->StoredFlag = false;
    copy->UpdateKeyTable();
    return copy;
}

void THarmonicaLayout::Reset()
{
    nDiskantRow = 3;
    // All sixteen buttons: a sixteenth pitch left behind would outlive the reset.
    for (auto *table : {&Druck, &Zug})
        for (auto &row : *table)
            row.fill(0);
    for (size_t r = 0; r < 5; ++r) {
        BassFlag[r].fill(0);
        BassPush[r].fill(0);
        BassPull[r].fill(0);
    }
    // The default labels of rows 1 and 2; rows 3..6 keep theirs.
    const auto upper = std::to_array({BassText[2], BassText[3], BassText[4], BassText[5]});
    SetDefaultBassTexts();
    std::copy(upper.begin(), upper.end(), BassText.begin() + 2);
    nBass[0] = 8;
    nBass[1] = 7;
    nBassRow = 2;
    BassDelta = 1;
    const THarmonicaLayout defaults;
    DiskantVolume = defaults.DiskantVolume;
    AkkordVolume = defaults.AkkordVolume;
    BassVolume = defaults.BassVolume;
    Taktstriche = defaults.Taktstriche;
    Pausen = defaults.Pausen;
    Michlbauer = defaults.Michlbauer;
    ShowSpezHeader = defaults.ShowSpezHeader;
    AlternateScore = defaults.AlternateScore;
    CapitelLetterDown = defaults.CapitelLetterDown;
    SpaceBassChord = defaults.SpaceBassChord;
    DruckBalkenDelta = defaults.DruckBalkenDelta;
    StoredBytes = defaults.StoredBytes;
    DiskantDevice = ChordDevice = BassDevice = HarmonicaDefaultDevice();
    DiskantFamily = ChordFamily = BassFamily = "Organ";
    DiskantInstr = ChordInstr = BassInstr = "Harmonica";
}

// ---- Derived values --------------------------------------------------------------

void THarmonicaLayout::UpdateKeyTable()
{
    if (Velocitybase < 9)
        throw ERangeError("Velocitybase unter 9: " + std::to_string(Velocitybase));
    const uint8_t v = Velocitybase;
    for (int i = 0; i < 10; ++i)
        KeyTable[size_t(i)] = uint8_t(v - i);
    for (int i = 0; i < 4; ++i)
        KeyTable[size_t(10 + i)] = uint8_t(v - 4 - i);
}

void THarmonicaLayout::UpdateRowBounds()
{
    for (int r = 1; r <= HarmonicaTrebleRows; ++r) {
        const size_t i = size_t(r - 1);
        const bool inUse = r <= nDiskantRow;
        if (r > 3 && !inUse) {
            RowLast[i] = RowOffset[i] = 0;
            continue;
        }
        auto used = [&](int b) { return Druck[i][size_t(b)] != 0 || Zug[i][size_t(b)] != 0; };
        int lead = 0;
        int top = 0;
        if (inUse) {
            while (lead < HarmonicaTrebleButtons && !used(lead))
                ++lead;
            top = 1;
            for (int b = HarmonicaTrebleButtons - 1; b >= 0; --b)
                if (used(b)) {
                    top = b + 1 == HarmonicaTrebleButtons ? HarmonicaTrebleButtons : b + 2;
                    break;
                }
        }
        RowLast[i] = top - lead - 1;
        RowOffset[i] = (r == 1 ? 7 : r <= 3 ? 6 : 5) - lead;
    }
}

// ---- Text block --------------------------------------------------------------------

void THarmonicaLayout::StartReading()
{
    *this = THarmonicaLayout("Name");
    Basschannel = 2;
    Chordchannel = 1;
    Velocitybase = 100;
    DruckBalkenDelta = -1;
}

void THarmonicaLayout::FinishReading()
{
    if (DruckBalkenDelta == -1)
        DruckBalkenDelta = Taktstriche ? 50 : 0;
    UpdateKeyTable();
    UpdateRowBounds();
}

void THarmonicaLayout::ReadText(const std::vector<std::string> &lines, size_t &index, std::string_view endTag)
{
    StartReading();
    int pushRows = 0, pullRows = 0;
    std::array<int, 2> bassButtons{0, 0};
    auto bassButton = [&](int row, const std::string &line, const char *key, uint8_t flag) {
        int &count = bassButtons[size_t(row)];
        if (count >= HarmonicaBassButtons)
            throw ERangeError("Mehr als 20 Bassknöpfe in Reihe " + std::to_string(row + 1));
        const size_t b = size_t(count++);
        std::string rest = After(line, key);
        BassFlag[size_t(row)][b] = flag;
        BassText[size_t(row)][b] = CutToken(rest, ",");
        for (int voice = 0; voice < HarmonicaBassVoices; ++voice)
            BassPush[size_t(row)][b + size_t(HarmonicaBassButtons * voice)] = NumberField(rest);
        for (int voice = 0; voice < HarmonicaBassVoices; ++voice)
            BassPull[size_t(row)][b + size_t(HarmonicaBassButtons * voice)] = NumberField(rest);
    };
    for (; index < lines.size(); ++index) {
        const std::string &line = lines[index];
        if (Has(line, endTag))
            break;
        if (Has(line, "  Name="))
            Name = KeyQuotedText(line, "  Name=");
        if (Has(line, "  nDiskantRow="))
            nDiskantRow = CheckedCount(KeyInt(line, "  nDiskantRow="), HarmonicaTrebleRows, "nDiskantRow");
        if (Has(line, "  DiskantVolume="))
            DiskantVolume = KeyInt(line, "  DiskantVolume=");
        if (Has(line, "  AkkordVolume="))
            AkkordVolume = KeyInt(line, "  AkkordVolume=");
        if (Has(line, "  BassVolume="))
            BassVolume = KeyInt(line, "  BassVolume=");
        if (Has(line, "  Taktstriche="))
            Taktstriche = KeyBool(line, "  Taktstriche=");
        if (Has(line, "  Pausen="))
            Pausen = KeyBool(line, "  Pausen=");
        if (Has(line, "  Michlbauer="))
            Michlbauer = KeyBool(line, "  Michlbauer=");
        if (Has(line, "  ShowSpezHeader="))
            ShowSpezHeader = KeyBool(line, "  ShowSpezHeader=");
        if (Has(line, "  AlternateScore="))
            AlternateScore = KeyBool(line, "  AlternateScore=");
        if (Has(line, "  CapitelLetterDown="))
            CapitelLetterDown = KeyBool(line, "  CapitelLetterDown=");
        if (Has(line, "  SpaceBassChord="))
            SpaceBassChord = KeyInt(line, "  SpaceBassChord=");
        if (Has(line, "  DruckBalkenDelta="))
            DruckBalkenDelta = KeyInt(line, "  DruckBalkenDelta=");
        const std::pair<const char *, std::string *> texts[] = {
            {"  DiskantDevice=", &DiskantDevice}, {"  DiskantFamily=", &DiskantFamily},
            {"  DiskantInstr=", &DiskantInstr},   {"  ChordDevice=", &ChordDevice},
            {"  ChordFamily=", &ChordFamily},     {"  ChordInstr=", &ChordInstr},
            {"  BassDevice=", &BassDevice},       {"  BassFamily=", &BassFamily},
            {"  BassInstr=", &BassInstr},         {"  SubName=", &SubName},
        };
        for (const auto &[key, field] : texts)
            if (Has(line, key))
                *field = KeyQuotedText(line, key);
        if (Has(line, "  Basschannel="))
            Basschannel = ByteValue(KeyInt(line, "  Basschannel="), "Basschannel");
        if (Has(line, "  Chordchannel="))
            Chordchannel = ByteValue(KeyInt(line, "  Chordchannel="), "Chordchannel");
        if (Has(line, "  Velocitybase="))
            Velocitybase = ByteValue(KeyInt(line, "  Velocitybase="), "Velocitybase");
        if (Has(line, "  nBassRow="))
            nBassRow = CheckedCount(KeyInt(line, "  nBassRow="), HarmonicaBassRows, "nBassRow");
        if (Has(line, "  nBass1="))
            nBass[0] = CheckedCount(KeyInt(line, "  nBass1="), HarmonicaBassButtons, "nBass1");
        if (Has(line, "  nBass2="))
            nBass[1] = CheckedCount(KeyInt(line, "  nBass2="), HarmonicaBassButtons, "nBass2");
        if (Has(line, "  BassDelta="))
            BassDelta = KeyInt(line, "  BassDelta=");
        if (Has(line, "  Druck=")) {
            if (pushRows >= HarmonicaTrebleRows)
                throw ERangeError("Mehr als 5 Druck-Reihen");
            ReadTrebleLine(After(line, "  Druck="), Druck[size_t(pushRows++)]);
        }
        if (Has(line, "  Zug=")) {
            if (pullRows >= HarmonicaTrebleRows)
                throw ERangeError("Mehr als 5 Zug-Reihen");
            ReadTrebleLine(After(line, "  Zug="), Zug[size_t(pullRows++)]);
        }
        for (int row = 0; row < 2; ++row) {
            const std::string plus = "  BassBttn" + std::to_string(row + 1) + "=+,";
            const std::string minus = "  BassBttn" + std::to_string(row + 1) + "=-,";
            if (Has(line, plus))
                bassButton(row, line, plus.c_str(), 1);
            else if (Has(line, minus))
                bassButton(row, line, minus.c_str(), 0);
            const std::string ext = "  Bass" + std::to_string(row + 1) + "TextExt=";
            if (Has(line, ext) && bassButtons[size_t(row)] > 0)
                BassTextExt[size_t(row)][size_t(bassButtons[size_t(row)] - 1)] = KeyQuotedText(line, ext);
        }
    }
    FinishReading();
}

void THarmonicaLayout::WriteText(std::vector<std::string> &out, const std::string &p, bool versionLine) const
{
    if (versionLine)
        out.push_back("// Version 2 //");
    out.push_back(p + "<HarmonicaLayout>");
    out.push_back(p + "  Name=" + QuotedText(Name));
    out.push_back(p + "  nDiskantRow=" + std::to_string(nDiskantRow));
    out.push_back(p + "  DiskantVolume=" + std::to_string(DiskantVolume));
    out.push_back(p + "  AkkordVolume=" + std::to_string(AkkordVolume));
    out.push_back(p + "  BassVolume=" + std::to_string(BassVolume));
    if (Taktstriche)
        out.push_back(p + "  Taktstriche=TRUE");
    // Rests are on by default: switched off, they must be written to come back.
    out.push_back(p + "  Pausen=" + BoolText(Pausen));
    if (Michlbauer)
        out.push_back(p + "  Michlbauer=TRUE");
    if (ShowSpezHeader)
        out.push_back(p + "  ShowSpezHeader=TRUE");
    if (AlternateScore)
        out.push_back(p + "  AlternateScore=TRUE");
    if (CapitelLetterDown)
        out.push_back(p + "  CapitelLetterDown=TRUE");
    out.push_back(p + "  SpaceBassChord=" + std::to_string(SpaceBassChord));
    out.push_back(p + "  DruckBalkenDelta=" + std::to_string(DruckBalkenDelta));
    const std::pair<const char *, const std::string *> texts[] = {
        {"  DiskantDevice=", &DiskantDevice}, {"  DiskantFamily=", &DiskantFamily},
        {"  DiskantInstr=", &DiskantInstr},   {"  ChordDevice=", &ChordDevice},
        {"  ChordFamily=", &ChordFamily},     {"  ChordInstr=", &ChordInstr},
        {"  BassDevice=", &BassDevice},       {"  BassFamily=", &BassFamily},
        {"  BassInstr=", &BassInstr},
    };
    for (const auto &[key, field] : texts)
        out.push_back(p + key + QuotedText(*field));
    if (Basschannel != 2)
        out.push_back(p + "  Basschannel=" + std::to_string(Basschannel));
    if (Chordchannel != 1)
        out.push_back(p + "  Chordchannel=" + std::to_string(Chordchannel));
    if (Velocitybase != 100)
        out.push_back(p + "  Velocitybase=" + std::to_string(Velocitybase));
    if (!SubName.empty())
        out.push_back(p + "  SubName=" + QuotedText(SubName));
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
            std::string line = p + "  BassBttn" + n + (BassFlag[row][b] ? "=+," : "=-,") + BassText[row][b];
            for (const auto *table : {&BassPush, &BassPull})
                for (size_t voice = 0; voice < HarmonicaBassVoices; ++voice)
                    line += "," + std::to_string((*table)[row][b + HarmonicaBassButtons * voice]);
            out.push_back(line);
            if (!BassTextExt[row][b].empty())
                out.push_back(p + "  Bass" + n + "TextExt=" + QuotedText(BassTextExt[row][b]));
        }
    }
    out.push_back(p + "</HarmonicaLayout>");
}

void THarmonicaLayout::ReadEmbedded(const std::vector<std::string> &lines, size_t &index, std::string_view endTag)
{
    ++index;
    if (index < lines.size() && Has(lines[index], "// Version 2 //"))
        return;
    ReadText(lines, index, endTag);
}

void THarmonicaLayout::WriteEmbedded(std::vector<std::string> &out, const std::string &indent) const
{
    WriteText(out, indent + " ", false);
}

// ---- Old map-file format ---------------------------------------------------------------

namespace {

// The old format's keys, in the order a line is tested for them.
enum TOldKey {
    okDiskantRows, okDruck, okZug, okBassRows, okBass1, okBass2, okBassDelta, okBassButton1, okBassButton2,
    okDiskantVolume, okAkkordVolume, okBassVolume, okTaktstriche, okPausen, okSpezHeader, okAlternateScore,
    okCapitelLetterDown, okDiskantDevice, okDiskantFamily, okDiskantInstr, okChordDevice, okChordFamily,
    okChordInstr, okBassDevice, okBassFamily, okBassInstr, okBasschannel, okChordchannel, okVelocitybase,
    okSubName, okMichlbauer, okSpaceBassChord, okDruckBalkenDelta, okBass1TextExt, okBass2TextExt, okNone
};
constexpr const char *OldKeys[okNone] = {
    "NDISKANTROW=", "DRUCK=", "ZUG=", "NBASSROW=", "NBASS1=", "NBASS2=", "BASSDELTA=", "BASSBTTN1=",
    "BASSBTTN2=", "DISKANTVOLUME=", "AKKORDVOLUME=", "BASSVOLUME=", "TAKTSTRICHE=", "PAUSEN=", "SPEZHEADER=",
    "ALTERNATESCORE=", "CAPITELLETTERDOWN=", "DISKANTDEVICE=", "DISKANTFAMILY=", "DISKANTINSTR=",
    "CHORDDEVICE=", "CHORDFAMILY=", "CHORDINSTR=", "BASSDEVICE=", "BASSFAMILY=", "BASSINSTR=", "BASSCHANNEL=",
    "CHORDCHANNEL=", "VELOCITYBASE=", "SUBNAME=", "MICHLBAUER=", "SPACEBASSCHORD=", "DRUCKBALKENDELTA=",
    "BASS1TEXTEXT=", "BASS2TEXTEXT=",
};

std::string UpperLine(std::string_view line)
{
    std::string upper(line);
    for (char &c : upper)
        c = char(std::toupper(uint8_t(c)));
    return upper;
}

}  // namespace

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
        if (count >= HarmonicaBassButtons)
            return;
        const size_t b = size_t(count++);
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
        if (upper.find("[]") != std::string::npos) {
            ++index;
            break;
        }
        if (!upper.empty() && upper.front() == '[') {
            found = true;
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
        const size_t keyLength = std::string_view(OldKeys[key]).size();
        std::string value = line.size() > keyLength ? line.substr(keyLength) : std::string();
        std::string numbers = value;
        auto number = [&] { return NumberField(numbers); };
        switch (TOldKey(key)) {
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
            h->BassDelta = delta > 2 ? 1 : delta;
            break;
        }
        case okBassButton1: bassButton(0, value); break;
        case okBassButton2: bassButton(1, value); break;
        case okDiskantVolume: h->DiskantVolume = number(); break;
        case okAkkordVolume: h->AkkordVolume = number(); break;
        case okBassVolume: h->BassVolume = number(); break;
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

// ---- Binary form ----------------------------------------------------------------------

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateFromReader(ValueReader &reader,
                                                                     const THarmonicaStreamFormat &format)
{
    std::unique_ptr<THarmonicaLayout> h(new THarmonicaLayout(TZeroed{}));
    const int w = format.IntWidth;
    h->Name = reader.ReadString();
    h->nDiskantRow = ReadInt(reader, w);
    const int rows = CheckedCount(ReadInt(reader, w), HarmonicaTrebleRows, "Diskantreihen");
    const int buttons = CheckedCount(ReadInt(reader, w), HarmonicaTrebleButtons, "Diskantknöpfe");
    for (int32_t &v : h->RowLast)
        v = ReadInt(reader, w);
    for (int32_t &v : h->RowOffset)
        v = ReadInt(reader, w);
    for (auto *table : {&h->Druck, &h->Zug})
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < buttons; ++b)
                (*table)[size_t(r)][size_t(b)] = ReadInt(reader, w);
    h->nBassRow = ReadInt(reader, w);
    const int bassRows = CheckedCount(ReadInt(reader, w), HarmonicaBassRows, "Bassreihen");
    const int bassButtons = CheckedCount(ReadInt(reader, w), HarmonicaBassButtons, "Bassknöpfe");
    for (int32_t &v : h->nBass)
        v = ReadInt(reader, w);
    for (int r = 0; r < bassRows; ++r)
        for (int b = 0; b < bassButtons; ++b)
            h->BassFlag[size_t(r)][size_t(b)] = reader.ReadBoolean() ? 1 : 0;
    for (int r = 0; r < bassRows; ++r)
        for (int b = 0; b < bassButtons; ++b)
            h->BassText[size_t(r)][size_t(b)] = reader.ReadString();
    const int voices = format.FourBassVoices ? HarmonicaBassVoices : 1;
    for (auto *table : {&h->BassPush, &h->BassPull})
        for (int r = 0; r < bassRows; ++r)
            for (int i = 0; i < voices * bassButtons; ++i)
                (*table)[size_t(r)][size_t(i)] = ReadInt(reader, w);
    h->BassDelta = ReadInt(reader, w);
    h->StoredFlag = reader.ReadBoolean();
    h->Basschannel = reader.ReadByte();
    h->Chordchannel = reader.ReadByte();
    h->Velocitybase = reader.ReadByte();
    reader.Read(h->KeyTable.data(), h->KeyTable.size());
    h->SubName = reader.ReadString();
    h->Taktstriche = reader.ReadByte() != 0;
    h->Pausen = reader.ReadByte() != 0;
    h->ShowSpezHeader = reader.ReadByte() != 0;
    h->AlternateScore = reader.ReadByte() != 0;
    h->CapitelLetterDown = reader.ReadByte() != 0;
    reader.Read(h->StoredBytes.data(), h->StoredBytes.size());
    h->DiskantVolume = ReadInt(reader, w);
    h->AkkordVolume = ReadInt(reader, w);
    h->BassVolume = ReadInt(reader, w);
    for (std::string *text : {&h->DiskantDevice, &h->ChordDevice, &h->BassDevice, &h->DiskantFamily,
                              &h->ChordFamily, &h->BassFamily, &h->DiskantInstr, &h->ChordInstr, &h->BassInstr})
        *text = reader.ReadString();
    // Counts that the tables cannot hold would mislead every loop over them.
    h->nDiskantRow = std::clamp(h->nDiskantRow, 0, HarmonicaTrebleRows);
    h->nBassRow = std::clamp(h->nBassRow, 0, HarmonicaBassRows);
    for (int32_t &count : h->nBass)
        count = std::clamp(count, 0, HarmonicaBassButtons);
    h->UpdateRowBounds();
    return h;
}

void THarmonicaLayout::WriteBinary(ValueWriter &writer, const THarmonicaStreamFormat &format) const
{
    const int w = format.IntWidth;
    writer.WriteString(Name);
    WriteInt(writer, w, nDiskantRow);
    WriteInt(writer, w, HarmonicaTrebleRows);
    WriteInt(writer, w, HarmonicaTrebleButtons);
    for (int32_t v : RowLast)
        WriteInt(writer, w, v);
    for (int32_t v : RowOffset)
        WriteInt(writer, w, v);
    for (const auto *table : {&Druck, &Zug})
        for (const auto &row : *table)
            for (int32_t v : row)
                WriteInt(writer, w, v);
    WriteInt(writer, w, nBassRow);
    WriteInt(writer, w, HarmonicaBassRows);
    WriteInt(writer, w, HarmonicaBassButtons);
    for (int32_t v : nBass)
        WriteInt(writer, w, v);
    for (const auto &row : BassFlag)
        for (uint8_t flag : row)
            writer.WriteBoolean(flag != 0);
    for (const auto &row : BassText)
        for (const std::string &text : row)
            writer.WriteString(text);
    const size_t values = size_t(format.FourBassVoices ? HarmonicaBassSlots : HarmonicaBassButtons);
    for (const auto *table : {&BassPush, &BassPull})
        for (const auto &row : *table)
            for (size_t i = 0; i < values; ++i)
                WriteInt(writer, w, row[i]);
    WriteInt(writer, w, BassDelta);
    writer.WriteBoolean(StoredFlag);
    writer.WriteByte(Basschannel);
    writer.WriteByte(Chordchannel);
    writer.WriteByte(Velocitybase);
    writer.Write(KeyTable.data(), KeyTable.size());
    writer.WriteString(SubName);
    for (bool flag : {Taktstriche, Pausen, ShowSpezHeader, AlternateScore, CapitelLetterDown})
        writer.WriteByte(flag ? 1 : 0);
    writer.Write(StoredBytes.data(), StoredBytes.size());
    WriteInt(writer, w, DiskantVolume);
    WriteInt(writer, w, AkkordVolume);
    WriteInt(writer, w, BassVolume);
    for (const std::string *text : {&DiskantDevice, &ChordDevice, &BassDevice, &DiskantFamily, &ChordFamily,
                                    &BassFamily, &DiskantInstr, &ChordInstr, &BassInstr})
        writer.WriteString(*text);
}

// ---- Legacy record -------------------------------------------------------------------------

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateFromRecord(
    std::span<const uint8_t, HarmonicaRecordSize> record)
{
    auto h = std::make_unique<THarmonicaLayout>("SongLayout");
    h->Reset();
    // The record interleaves two halves: the even bytes, then the odd ones.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i <= 252; i += 2)
        bytes.push_back(record[i]);
    for (size_t i = 1; i <= 253; i += 2)
        bytes.push_back(record[i]);
    const uint8_t kind = bytes[0];
    if (kind != 0 && kind != 2)
        return h;
    h->ShowSpezHeader = true;
    h->Basschannel = 2;
    h->Chordchannel = 1;
    h->Velocitybase = 100;

    enum { StateRows, StateTreble, StateBass, StateIgnore } state = StateRows;
    int trebleRows = 0;
    std::array<int32_t, HarmonicaTrebleButtons> *trebleRow = nullptr;
    int button = 0;
    int bassCount = 0;
    bool secondBassRow = false;
    std::vector<int32_t *> pending;   // the bass pitch slots still to fill
    size_t pendingAt = 0;
    for (size_t i = 1; i < bytes.size(); ++i) {
        const uint8_t byte = bytes[i];
        if (byte < 128) {
            switch (state) {
            case StateRows:
                h->nDiskantRow = std::min<int>(byte, HarmonicaTrebleRows);
                break;
            case StateTreble:
                if (trebleRow && button >= 1 && button <= HarmonicaTrebleButtons)
                    (*trebleRow)[size_t(button - 1)] = byte;
                ++button;
                break;
            case StateBass:
                if (pendingAt < pending.size())
                    *pending[pendingAt++] = byte;
                break;
            case StateIgnore:
                break;
            }
            continue;
        }
        const int c = byte - 127;
        if (c <= 15) {
            h->nDiskantRow = std::min(c, HarmonicaTrebleRows);
        } else if (c <= 31) {
            ++trebleRows;
            const bool push = trebleRows <= h->nDiskantRow;
            const int index = push ? trebleRows : trebleRows - h->nDiskantRow;   // 1-based within its direction
            trebleRow = index <= HarmonicaTrebleRows ? &(push ? h->Druck : h->Zug)[size_t(index - 1)] : nullptr;
            button = (index == 1 ? 24 : index <= 3 ? 23 : 22) - c;
            state = StateTreble;
        } else if (c <= 47) {
            h->nBassRow = std::min(c - 32, HarmonicaBassRows);
        } else if (c <= 63) {
            h->BassDelta = 1;
        } else if (c <= 95) {
            const int row = c <= 79 ? 0 : 1;
            const int v = c - (row == 0 ? 64 : 80);
            if (row == 1 && !secondBassRow) {
                secondBassRow = true;   // the first button of row 2 restarts the count
                bassCount = 0;
            }
            const int b = bassCount++;
            if (b >= HarmonicaBassButtons) {
                state = StateIgnore;
                continue;
            }
            h->nBass[size_t(row)] = b + 1;
            const uint8_t flag = v != 0 ? 1 : 0;
            h->BassFlag[size_t(row)][size_t(b)] = flag;
            if (kind == 2) {
                uint8_t label = 0;
                while (i + 1 < bytes.size() && bytes[i + 1] != 0)
                    label = bytes[++i];
                if (i + 1 < bytes.size())
                    ++i;   // the terminating zero
                h->BassText[size_t(row)][size_t(b)] = label ? std::string(1, char(label)) : std::string();
            } else {
                h->BassText[size_t(row)][size_t(b)] = std::string(1, char(v));
            }
            pending.clear();
            pendingAt = 0;
            auto slot = [&](auto &table, int voice) { return &table[size_t(row)][size_t(b + HarmonicaBassButtons * voice)]; };
            if (flag == 0) {
                pending = {slot(h->BassPush, 0), slot(h->BassPull, 0)};
            } else {
                for (int voice = 0; voice < 3; ++voice)
                    pending.push_back(slot(h->BassPush, voice));
                for (int voice = 0; voice < 3; ++voice)
                    pending.push_back(slot(h->BassPull, voice));
            }
            state = StateBass;
        } else if (c <= 105) {
            const bool on = (c - 96) % 2 == 0;
            bool *options[] = {&h->Taktstriche, &h->Pausen, &h->ShowSpezHeader, &h->AlternateScore,
                               &h->CapitelLetterDown};
            *options[(c - 96) / 2] = on;
        } else if (c == 106) {
            h->Basschannel = 1;
            h->Chordchannel = 2;
        } else if (c == 107) {
            h->Basschannel = 2;
            h->Chordchannel = 1;
        } else if (c == 108) {
            if (i + 1 < bytes.size())
                h->Velocitybase = bytes[++i];
        }
    }
    // A damaged record may name a base the key table cannot hold.
    if (h->Velocitybase < 9)
        h->Velocitybase = 100;
    h->UpdateKeyTable();
    h->UpdateRowBounds();
    return h;
}

// ---- Preview ---------------------------------------------------------------------------------

void THarmonicaLayout::DrawPreview(TWOX_Canvas &canvas, int32_t d, bool downwards) const
{
    if (d <= 0)
        d = 1;
    auto square = [&](int32_t x, int32_t y) { canvas.Rectangle(x / d, y / d, (x + 6) / d, (y + 6) / d); };
    for (int32_t y = 123; y <= 163; y += 10)
        canvas.DrawLineWidth(160 / d, y / d, 190 / d, y / d, clBlack, 2);
    for (int i = 0; i < HarmonicaTrebleRows; ++i) {
        const int32_t x = 160 - 10 * i;
        const int32_t offset = RowOffset[size_t(i)];
        const bool even = i % 2 == 0;
        const int32_t start = downwards ? (even ? 145 : 140) - 10 * offset : (even ? 135 : 140) + 10 * offset;
        for (int32_t k = 0; k < RowLast[size_t(i)]; ++k) {
            canvas.SetBrushColor(i == 1 && k == RowOffset[1] ? clRed : clBtnFace);
            square(x, downwards ? start + 10 * k : start - 10 * k);
        }
    }
    canvas.SetBrushColor(clBtnFace);
    const int32_t first = std::clamp(nBass[0], 0, HarmonicaBassButtons);
    const int32_t second = std::clamp(nBass[1], 0, HarmonicaBassButtons);
    const int32_t half = first / 2;
    for (int32_t k = 0; k < first; ++k)
        square(40, downwards ? 70 + 10 * half + 10 * k : 140 + 10 * half - 10 * k);
    // The second column is staggered against the first by BassDelta.
    const int32_t delta = std::clamp(BassDelta, 0, 2);
    const int32_t start2 = downwards ? std::array{70, 75, 85}[size_t(delta)] : std::array{135, 140, 150}[size_t(delta)];
    for (int32_t k = 0; k < second; ++k)
        square(50, downwards ? start2 + 10 * half + 10 * k : start2 + 10 * half - 10 * k);
}
