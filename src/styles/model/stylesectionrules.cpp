/*
 * Works on the channel entries of a style section, which hold their note rules either as one Ctab
 * set or as three Ctb2 ranges; IsCtb2 says which form counts. The code builds the texts of an
 * entry's row, reads and writes its mute bits, brings its bytes into the range of selection lists
 * and converts between the two forms. The mute setters and the converters change the entry in
 * place; the other functions leave it alone.
 */
#include "styles/model/stylesectionrules.h"

#include "document/stylesections.h"
#include "foundation/styletables.h"

#include <algorithm>

namespace {

template <size_t N>
std::string CasmNameOr(const std::array<const char *, N> &names, int index)
{
    return index >= 0 && size_t(index) < N ? std::string(names[size_t(index)]) : std::to_string(index);
}

std::string CasmNTTText(const TCtab_Data &entry)
{
    std::string text;
    if (!entry.IsCtb2) {
        text = CasmNameOr(CtabNTTNames, entry.Ctab.NTT);
    } else {
        const TCtabRange &low = entry.Ranges[0];
        // The bass bit is tested first; with it set, the low seven bits are the index, so 129
        // shows as "B-" and name 1. Guitar names serve only 0 to 2; larger values use the Ctb2
        // names, and past those the number.
        if (low.NTT & 0x80)
            text = "B-" + CasmNameOr(Ctb2NTTNames, low.NTT - 128);
        else if (low.NTR == 2 && low.NTT <= 2)
            text = CasmNameOr(GuitarNTTNames, low.NTT);
        else
            text = CasmNameOr(Ctb2NTTNames, low.NTT);
    }
    return text.substr(0, 8);
}

std::string CasmExtensionText(const TCtab_Data &entry)
{
    std::string text;
    for (size_t i = 0; i < 6; ++i)
        text += (i ? "-" : "") + std::to_string(entry.Extension[i]);
    return text;
}

// A byte shown in a list of count items: 0 outside it.
int CasmInList(int value, int count)
{
    return value >= 0 && value < count ? value : 0;
}

bool CasmBit(uint8_t byte, int bit)
{
    return (byte >> bit) & 1;
}

} // namespace

std::string CasmNoteText(int note)
{
    // Octaves are shown from -2, so 60 / 12 = 5 becomes 3. Below note 24 the minus sign goes in
    // front of the name, followed by 1 for notes 12 to 23 and 2 for those under 12.
    const int octave = note / 12;
    const std::string name = CasmNoteNames[size_t(((note % 12) + 12) % 12)];
    const std::string number = "=" + std::to_string(note);
    if (octave >= 2)
        return name + std::to_string(octave - 2) + number;
    return "-" + name + (octave == 1 ? "1" : "2") + number;
}

std::vector<TCasmRowText> CasmRowTexts(const TCtab_Data &entry)
{
    const TCtabRange &rules = entry.IsCtb2 ? entry.Ranges[0] : entry.Ctab;
    const int ntrCount = entry.IsCtb2 ? 3 : 2;
    std::vector<TCasmRowText> texts{
        {5, false, CasmNameOr(CasmSectionNames, entry.SectionIndex)},
        {72, true, std::to_string(entry.SourceChn + 1)},
        {100, true, std::to_string(entry.OutChn + 1)},
        {112, false, std::string(entry.Name.begin(), entry.Name.end())},
        {172, false, CasmNameOr(CasmNoteNames, entry.ChordRoot)},
        {196, false, CasmNameOr(CasmChordTypeNames, entry.ChordType)},
        {232, false, rules.NTR < ntrCount ? NTRNames[rules.NTR] : std::to_string(rules.NTR)},
        {268, false, CasmNTTText(entry)},
        {318, false, CasmNameOr(RTRNames, rules.RTR)},
        {386, false, CasmNameOr(CasmNoteNames, rules.HighestKey)},
        {414, false, CasmNoteText(rules.LowLimit)},
        {460, false, CasmNoteText(rules.HighLimit)},
    };
    const bool lowSet = entry.IsCtb2 && entry.LoMidNote != 0;
    const bool highSet = entry.IsCtb2 && entry.HiMidNote != 127;
    texts.push_back(lowSet ? TCasmRowText{506, false, "is set"} : TCasmRowText{516, false, "-"});
    texts.push_back(highSet ? TCasmRowText{546, false, "is set"} : TCasmRowText{556, false, "-"});
    texts.push_back(entry.IsCtb2 ? TCasmRowText{584, false, CasmExtensionText(entry)} : TCasmRowText{594, false, "-"});
    // A set bit means the note or chord sounds, so all twelve note bits set is nothing muted. For
    // chords 7 counts like 3, since bit 2 belongs to none of the 34 chord types.
    const bool noteMuted = !(entry.NoteMute[0] == 0x0F && entry.NoteMute[1] == 0xFF);
    const bool chordMuted = !((entry.ChordMute[0] == 3 || entry.ChordMute[0] == 7) && entry.ChordMute[1] == 0xFF &&
                              entry.ChordMute[2] == 0xFF && entry.ChordMute[3] == 0xFF && entry.ChordMute[4] == 0xFF);
    texts.push_back({690, false, noteMuted ? "Yes" : "No"});
    texts.push_back({730, false, chordMuted ? "Yes" : "No"});
    texts.push_back({770, false, "0"});
    if (entry.ChordMute[0] & AutostartBit)
        texts.push_back({793, false, "Yes"});
    texts.push_back({821, false, entry.Editable == 0 ? "Yes" : "No"});
    return texts;
}

bool NoteSounds(const TCtab_Data &entry, int pitchClass)
{
    // Classes 0 to 7 are the bits of byte 1, 8 to 11 the low bits of byte 0: class 9 is bit 1 of
    // byte 0.
    return pitchClass < 8 ? CasmBit(entry.NoteMute[1], pitchClass) : CasmBit(entry.NoteMute[0], pitchClass - 8);
}

bool ChordSounds(const TCtab_Data &entry, int chordType)
{
    if (chordType >= 32)
        return CasmBit(entry.ChordMute[0], chordType - 32);
    // The bytes run backwards, with types 0 to 7 in the last one: type 10 is bit 2 of byte 3.
    return CasmBit(entry.ChordMute[size_t(4 - chordType / 8)], chordType % 8);
}

void SetNoteMute(TCtab_Data &entry, const std::array<bool, 12> &ticked)
{
    entry.NoteMute = {0, 0};
    for (int n = 0; n < 12; ++n)
        if (ticked[size_t(n)])
            entry.NoteMute[n < 8 ? 1 : 0] |= uint8_t(1u << (n % 8));
}

void SetChordMute(TCtab_Data &entry, const std::array<bool, 34> &ticked)
{
    // Clears just the bits of types 32 and 33. The upper six stay as they were, because this byte
    // holds more than chord types: CasmRowTexts reads the autostart flag from it.
    entry.ChordMute[0] &= 0xFC;
    for (size_t i = 1; i < 5; ++i)
        entry.ChordMute[i] = 0;
    for (int t = 0; t < 34; ++t)
        if (ticked[size_t(t)]) {
            const size_t byte = t >= 32 ? 0 : size_t(4 - t / 8);
            entry.ChordMute[byte] |= uint8_t(1u << (t % 8));
        }
}

TShownRange ShownCtabRange(const TCtab_Data &entry)
{
    const TCtabRange &r = entry.Ctab;
    TShownRange shown;
    shown.NTR = CasmInList(r.NTR, 2);
    shown.NTT = CasmInList(r.NTT, int(CtabNTTNames.size()));
    shown.RTR = CasmInList(r.RTR, int(RTRNames.size()));
    shown.HighestKey = CasmInList(r.HighestKey, 12);
    return shown;
}

TShownRange ShownCtb2Range(const TCtab_Data &entry, int range)
{
    const TCtabRange &r = entry.Ranges[size_t(std::clamp(range, 0, 2))];
    TShownRange shown;
    shown.NTR = CasmInList(r.NTR, 3);
    shown.Guitar = shown.NTR == 2;
    int ntt = r.NTT;
    if (ntt & 0x80) {
        shown.BassOn = true;
        // Takes the bass bit off and keeps indexes up to 10: 138 becomes 10, 139 and above become
        // 0.
        ntt = (ntt > 138 ? 128 : ntt) - 128;
    }
    shown.NTT = CasmInList(ntt, shown.Guitar ? int(GuitarNTTNames.size()) : int(Ctb2NTTNames.size()));
    shown.RTR = CasmInList(r.RTR, int(RTRNames.size()));
    shown.HighestKey = CasmInList(r.HighestKey, 12);
    return shown;
}

void ConvertToCtab(TCtab_Data &entry)
{
    if (!entry.IsCtb2)
        return;
    const TCtabRange &low = entry.Ranges[0];
    TCtabRange ctab = low;
    // The order of the cases matters: guitar is caught first whatever its NTT, and a bass value
    // such as 129 would otherwise pass the test for more than 4 and become 5. Values 0 to 2 stay.
    // Bass becomes 3, which ConvertToCtb2 turns into 129, so 130 does not survive a round trip.
    if (low.NTR == 2) {
        ctab.NTR = 0;
        ctab.NTT = 1;
    } else if (low.NTT & 0x80) {
        ctab.NTT = 3;
    } else if (low.NTT > 4) {
        ctab.NTT = 5;
    } else if (low.NTT == 3 || low.NTT == 4) {
        ctab.NTT = 4;
    }
    entry.Ctab = ctab;
    entry.IsCtb2 = 0;
}

void ConvertToCtb2(TCtab_Data &entry)
{
    if (entry.IsCtb2)
        return;
    TCtabRange low = entry.Ctab;
    if (low.NTT == 3)
        low.NTT = 129;   // bass, with the melody
    // With three equal ranges the borders change nothing; 0 and 127 are the values CasmRowTexts
    // shows as not set.
    entry.LoMidNote = 0;
    entry.HiMidNote = 127;
    entry.Ranges = {low, low, low};
    entry.Extension = {0, 0, 0, 0, 128, 0, 0};
    entry.IsCtb2 = 1;
}

void ConvertStyleSections(TCASM_CtabList &list)
{
    // The list's type sets the direction for all entries. One already in the target form is left
    // as it is, so a mixed list ends up uniform.
    const bool toCtb2 = list.CtabType == 0;
    for (int i = 0; i < list.Count(); ++i) {
        if (toCtb2)
            ConvertToCtb2(*list.Entry(i));
        else
            ConvertToCtab(*list.Entry(i));
    }
    list.CtabType = toCtb2 ? 1 : 0;
}

std::unique_ptr<TCtab_Data> WholeCopy(const TCtab_Data &entry)
{
    auto copy = TCtab_Data::CreateCopy(entry);
    // The rules of both forms are set, whichever one IsCtb2 selects, so the copy also holds the
    // values of the form not in use.
    copy->Ctab = entry.Ctab;
    copy->LoMidNote = entry.LoMidNote;
    copy->HiMidNote = entry.HiMidNote;
    copy->Ranges = entry.Ranges;
    copy->Extension = entry.Extension;
    return copy;
}
