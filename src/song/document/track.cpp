/*
 * Keeps one track of a song: its settings, its instrument and its list of parts, with copying,
 * lookup by tick or bar, and storage in a keyed text form and a binary form. The text form is
 * driven by a field table plus some hand-written lines, and the binary reader branches on a level
 * number to accept older layouts. The lookups treat an unused track as having no parts and rely on
 * the parts standing in order of their start, which InsertPart maintains. New tracks take their
 * staff distances from the global settings, and old files take their colour from the global
 * instrument library.
 */
#include "song/document/track.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/globals.h"
#include "foundation/configfile.h"
#include "foundation/recordtags.h"
#include "foundation/textfuncs.h"
#include "song/filewidth.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/events/ticklist.h"
#include "song/partkinds.h"

#include <algorithm>
#include <utility>

namespace {

using T = TTrackHeader;

// The ranges of the fields the files hold: semitones of a transposition,
// page units of a staff distance.
constexpr int32_t MaxTranspose = 127;
constexpr int32_t MaxSpacing = 32767;
constexpr std::string_view NameKey = " TrackName=";

// The keyed fields in the order of the text block; the lines between the
// spans below (kind, condition, instrument, tuning, guitar grids) are
// written by hand.
constexpr TField<T> TrackKeys[] = {
    {" TrackNr=", &T::TrackNr, {.Binary = fbNone, .Always = true}},
    {NameKey, &T::TrackName, {.Binary = fbNone, .Always = true}},
    // " TrackType="
    {" MidiChannel=", &T::MidiChannel, {.Binary = fbNone, .Range = frThrow, .Min = 0, .Max = 15, .Always = true}},
    {" KeyTyp=", &T::KeyTyp, {.Binary = fbNone, .Range = frZero, .Min = 0, .Max = 15}},
    {" HdrVolume=", &T::HdrVolume, {.Binary = fbNone, .Range = frThrow, .Min = 0, .Max = 127, .Default = 100}},
    // " Condition="
    {" Transpose=", &T::Transpose, {.Binary = fbNone, .Range = frThrow, .Min = -MaxTranspose, .Max = MaxTranspose}},
    // "<InstrDef>"
    {" SplitKey=", &T::SplitKey, {.Binary = fbNone, .Range = frThrow, .Min = 0, .Max = 127, .Default = 54}},
    {" ChordsOn=", &T::ChordsOn, {.Binary = fbNone}},
    {" LyricsOn=", &T::LyricsOn, {.Binary = fbNone}},
    {" yFirst=", &T::yFirst, {.Binary = fbNone, .Range = frThrow, .Min = -MaxSpacing, .Max = MaxSpacing, .Always = true}},
    {" yNext=", &T::yNext, {.Binary = fbNone, .Range = frThrow, .Min = -MaxSpacing, .Max = MaxSpacing, .Always = true}},
    {" ySec=", &T::ySec, {.Binary = fbNone, .Range = frThrow, .Min = -MaxSpacing, .Max = MaxSpacing, .Always = true}},
    {" yText=", &T::yText, {.Binary = fbNone, .Range = frThrow, .Min = -MaxSpacing, .Max = MaxSpacing, .Always = true}},
    {" yChord=", &T::yChord, {.Binary = fbNone, .Range = frThrow, .Min = -MaxSpacing, .Max = MaxSpacing, .Always = true}},
    {" ShowNoteType=", &T::ShowNoteType, {.Binary = fbNone, .Range = frZero, .Min = 0, .Max = 2}},
    {" FromLastLine=", &T::FromLastLine, {.Binary = fbNone}},
    {" ToNextLine=", &T::ToNextLine, {.Binary = fbNone}},
    {" SmallNoten=", &T::SmallNoten, {.Binary = fbNone}},
    {" ShowSingleNoten=", &T::ShowSingleNoten, {.Binary = fbNone}},
    // " TabArray=", " TabIdx="
    {" Voices=", &T::Voices, {.Binary = fbNone}},
    // " GitiChordsOn="
    {" ShowInMainScore=", &T::ShowInMainScore, {.Binary = fbNone}},
    {" MapNr=", &T::MapNr, {.Binary = fbNone}},
    {" FamilyColorNr=", &T::FamilyColorNr, {.Binary = fbNone, .Always = true}},
};
// The spans address TrackKeys by position, so a row added or moved there means adjusting each
// offset and length after it. ScoreKeys, for example, starts at entry 6, SplitKey, and its 13
// entries end with ShowSingleNoten at 18.
constexpr std::span<const TField<T>> NameKeys(TrackKeys + 1, 1);
constexpr std::span<const TField<T>> ChannelKeys(TrackKeys + 2, 3);
constexpr std::span<const TField<T>> TransposeKeys(TrackKeys + 5, 1);
constexpr std::span<const TField<T>> ScoreKeys(TrackKeys + 6, 13);
constexpr std::span<const TField<T>> VoiceKeys(TrackKeys + 19, 1);
constexpr std::span<const TField<T>> LastKeys(TrackKeys + 20, 3);
// Leaves out TrackNr: ReadTrackList has already used that line to choose the track, and a track's
// number is not changed by reading it.
constexpr std::span<const TField<T>> ReadKeys(TrackKeys + 1, std::size(TrackKeys) - 1);

// The fields every copy and AssignSettings share.
constexpr TField<T> SharedFields[] = {
    {"", &T::TrackName}, {"", &T::MadeUpName}, {"", &T::TrackType}, {"", &T::MidiChannel}, {"", &T::CurVolume}, {"", &T::HdrVolume},
    {"", &T::HdrVolumeUsed}, {"", &T::SetupByte}, {"", &T::SplitKey}, {"", &T::ChordsOn}, {"", &T::GitiChordsOn},
    {"", &T::LyricsOn}, {"", &T::Transpose}, {"", &T::yFirst}, {"", &T::yNext}, {"", &T::ySec}, {"", &T::yText},
    {"", &T::yChord}, {"", &T::MapNr}, {"", &T::Condition}, {"", &T::FamilyColorNr}, {"", &T::KeyTyp},
    {"", &T::SendProgram}, {"", &T::SendVolume}, {"", &T::FurtherSwitch},
};
// What a copy holds beyond them.
constexpr TField<T> CopyOnlyFields[] = {
    {"", &T::TrackNr}, {"", &T::TabIdx}, {"", &T::Voices}, {"", &T::ShowNoteType}, {"", &T::FromLastLine},
    {"", &T::ToNextLine}, {"", &T::SmallNoten}, {"", &T::ShowSingleNoten},
};

// Tracks can be built before the settings are open or after they are closed; the fallback then
// stands in.
int32_t Spacing(int32_t id, int32_t fallback)
{
    return SettingsFile ? SettingsFile->GetInteger(id, fallback) : fallback;
}

// The width of a fixed block in the binary form. Writer and reader both take exactly this many
// characters, so another value would shift everything that follows in the file.
constexpr uint8_t FlagCount = 24;
// The flag character that marks a name the program made up; the characters
// after it are "1", which older readers pass over.
constexpr size_t NameMadeUpFlag = 5;

// The 24 flag characters of the binary form.
std::array<char, FlagCount> FlagChars(const T &t)
{
    std::array<char, FlagCount> chars;
    chars.fill('1');
    chars[0] = char('0' + std::min<uint8_t>(t.ShowNoteType, 2));
    // The switches are stored inverted: '0' means on and '1' means off. With ShowNoteType 2 and
    // only FromLastLine on, the block starts "201111" and goes on with '1' to its end.
    const bool switches[] = {t.FromLastLine, t.ToNextLine, t.SmallNoten, t.ShowSingleNoten, t.NameMadeUp()};
    for (int i = 0; i < 5; ++i)
        chars[size_t(1 + i)] = switches[i] ? '0' : '1';
    return chars;
}

// After the track's name was read.
void TakeFlagChars(T &t, const std::array<char, FlagCount> &chars)
{
    // A character other than '1' or '2' gives type 0, so an unexpected value in a file cannot
    // produce an undefined type.
    t.ShowNoteType = chars[0] == '1' ? 1 : chars[0] == '2' ? 2 : 0;
    bool *switches[] = {&t.FromLastLine, &t.ToNextLine, &t.SmallNoten, &t.ShowSingleNoten};
    for (int i = 0; i < 4; ++i)
        *switches[i] = chars[size_t(1 + i)] == '0';
    // The flag is kept in memory as a copy of the name rather than as a bool; an empty MadeUpName
    // stands for a name that was not made up.
    t.MadeUpName = chars[NameMadeUpFlag] == '0' ? t.TrackName : std::string();
}

// The colour of an old track: by the family its instrument resolves to.
int32_t OldFamilyColor(const TInstrDef &def)
{
    if (!InstrLib)
        return int32_t(FamilyColor(0));
    TInstrResolution found;
    const TInstrResolveCode code = InstrLib->ResolveInstrDef(def, found);
    if (code == irDrums)
        return int32_t(FamilyColor(15));
    if (code == irMelodic || code == irNoInstrument) {
        // Counts only the families of the same type that come before the resolved one. With the
        // types 1, 2, 1 and the third family resolved, the first raises the index to 1 and the
        // second is passed over, so the result is FamilyColor(1).
        int index = 0;
        for (int i = 0; i < found.Device->Families.Count(); ++i) {
            const TInstrFamily *family = found.Device->Families.Family(i);
            if (family == found.Family)
                return int32_t(FamilyColor(index));
            if (family->FamType == found.Family->FamType)
                ++index;
        }
    }
    // Reached for other resolve codes and when the resolved family is not in its device's list.
    return int32_t(FamilyColor(0));
}

// Decides whether WriteText stores TabIdx; for other key types the value is dropped from the text
// form.
bool IsTablature(uint8_t keyType)
{
    return keyType == 9 || keyType == 10 || keyType == 11 || keyType == 15;
}

} // namespace

// Starts a complete track, with a piano and an empty part list, so that both can be used without a
// null check. The setting ids are those ReloadPrintInfoDefaults reads, with the same fallbacks.
TTrackHeader::TTrackHeader(uint8_t trackNr)
    : TrackNr(trackNr), InstrDef(TInstrDef::CreatePiano()), Parts(std::make_unique<TPartList>()),
      yFirst(Spacing(1630, 85)), yNext(Spacing(1631, 140)), ySec(Spacing(1632, 160)), yText(Spacing(1634, 100)),
      yChord(Spacing(1633, 25))
{
}

// A full copy with its own parts. ShowInMainScore is cleared last because CreateHeaderCopy has
// just taken it over from the source.
std::unique_ptr<TTrackHeader> TTrackHeader::CreateCopy(const TTrackHeader &source)
{
    auto copy = CreateHeaderCopy(source);
    copy->Parts = TPartList::CreateCopy(*source.Parts);
    copy->ShowInMainScore = false;
    return copy;
}

// Copies everything but the parts, leaving the new track with the constructor's empty list.
// Controller states, volume percentages and the grid scroll position are not taken over either. A
// new field has to be entered in one of the two tables or copied here by hand, or copies lose it.
std::unique_ptr<TTrackHeader> TTrackHeader::CreateHeaderCopy(const TTrackHeader &source)
{
    auto copy = std::make_unique<TTrackHeader>(source.TrackNr);
    CopyFields(*copy, source, TFields<T>(SharedFields));
    CopyFields(*copy, source, TFields<T>(CopyOnlyFields));
    copy->Tabs = source.Tabs;
    copy->InstrDef = TInstrDef::CreateCopy(*source.InstrDef);
    copy->ClipTicksPerQuarter = source.ClipTicksPerQuarter;
    copy->ShowInMainScore = source.ShowInMainScore;
    return copy;
}

// Gives an existing track a new identity but leaves its number, parts, transposition, split key
// and staff distances as they are. The instrument object is replaced, so a pointer to the old one
// must not be kept across this call; a null instrument gives a piano.
void TTrackHeader::Setup(std::string name, uint8_t trackType, uint8_t midiChannel, uint8_t condition, uint8_t volume,
                         uint8_t setupByte, const TInstrDef *instrument, bool showInMainScore)
{
    TrackName = std::move(name);
    MadeUpName.clear();
    TrackType = trackType;
    MidiChannel = midiChannel;
    Condition = condition;
    CurVolume = HdrVolume = volume;
    HdrVolumeUsed = true;
    SetupByte = setupByte;
    ShowInMainScore = showInMainScore;
    VolumePercent = VolumePercent2 = 0;
    Voices = 0;
    KeyTyp = 0;
    InstrDef = instrument ? TInstrDef::CreateCopy(*instrument) : TInstrDef::CreatePiano();
    FamilyColorNr = int32_t(FamilyColor(0));
    ResetControllerStates();
}

// Takes over the shared fields and the instrument but keeps this track's number, parts, tab grids
// and the fields listed as copy-only. The instrument is assigned into the existing object, so
// pointers to it stay valid, unlike in Setup.
void TTrackHeader::AssignSettings(const TTrackHeader &source)
{
    CopyFields(*this, source, TFields<T>(SharedFields));
    ShowInMainScore = source.ShowInMainScore;
    *InstrDef = *source.InstrDef;
}

void TTrackHeader::ResetControllerStates()
{
    CtrlStates.fill(TCtrlState{});
}

// ---- Text form ----

void TTrackHeader::WriteText(std::vector<std::string> &lines, const std::string &indent) const
{
    WriteText(lines, indent, *Parts);
}

// The parts are a parameter so that a caller can store another list under this track's header. An
// unused track without parts writes no block at all, and ReadTrackList then leaves that track
// untouched.
void TTrackHeader::WriteText(std::vector<std::string> &lines, const std::string &indent, const TPartList &parts,
                             std::span<const TPartTextOmit> omit) const
{
    // A solo mutes the unused tracks too; that mute is not stored.
    if ((Condition & uint8_t(~NTC_SoloHide)) == NTC_NoneOnly && parts.Count() == 0)
        return;
    lines.push_back(indent + "<TrackData>");
    lines.push_back(indent + " TrackNr=" + std::to_string(TrackNr));
    WriteFieldKeys(lines, indent, *this, NameKeys);
    if (NameMadeUp())
        lines.push_back(indent + " NameMadeUp=TRUE");
    // Type 2 is what ReadText assumes when the line is missing, so it is left out. A type above 4
    // is written as 0, because the reader accepts only 0 to 4.
    if (TrackType != 2)
        lines.push_back(indent + " TrackType=" + std::to_string(TrackType <= 4 ? TrackType : 0));
    WriteFieldKeys(lines, indent, *this, ChannelKeys);
    // Solo hiding is not stored; bits without a name would read back as unset.
    const uint8_t condition = Condition & uint8_t(~NTC_SoloHide) & uint8_t(0x3F);
    if (condition != 0)
        lines.push_back(indent + " Condition=" + ConditionText(condition));
    WriteFieldKeys(lines, indent, *this, TransposeKeys);
    lines.push_back(indent + "<InstrDef>");
    InstrDef->WriteText(lines, indent);
    lines.push_back(indent + "</InstrDef>");
    WriteFieldKeys(lines, indent, *this, ScoreKeys);
    if (!SameTabArray(Tabs, DefaultTabArray))
        lines.push_back(indent + " TabArray=" + TabArrayText(Tabs));
    if (IsTablature(KeyTyp))
        lines.push_back(indent + " TabIdx=" + std::to_string(TabIdx));
    WriteFieldKeys(lines, indent, *this, VoiceKeys);
    if (!GitiChordsOn)
        lines.push_back(indent + " GitiChordsOn=FALSE");
    WriteFieldKeys(lines, indent, *this, LastKeys);
    if (parts.Count() > 0) {
        lines.push_back(indent + "<PartList>");
        parts.WriteText(lines, indent + " ", omit);
        lines.push_back(indent + "</PartList>");
    }
    lines.push_back(indent + "</TrackData>");
}

// On entry index stands on the line before the first one to read, normally the TrackNr line; on
// return it stands on the closing tag, or at the end of the lines if there is none. Keys may come
// in any order.
void TTrackHeader::ReadText(const std::vector<std::string> &lines, int &index)
{
    // These values are omitted from the text when they hold their default, so they must be set
    // before reading. A block without an HdrVolume line means 100, not whatever the track held
    // before.
    TrackType = 2;
    KeyTyp = 0;
    Condition = 0;
    HdrVolume = 100;
    SplitKey = 54;
    MapNr = 0;
    ChordsOn = false;
    LyricsOn = false;
    // The writer leaves the grids out when they are shown.
    GitiChordsOn = true;
    bool nameMadeUp = false;
    const int n = int(lines.size());
    for (++index; index < n; ++index) {
        const std::string &line = lines[size_t(index)];
        // The name line first: a name may hold any other key or tag.
        if (const size_t at = line.find(NameKey); at != std::string::npos && line.find_first_not_of(' ') == at + 1) {
            // NameKey begins with a space, so a match at position 2 with the first non-blank at 3
            // shows that the key opens the line. A match further along would lie inside some other
            // text.
            TrackName = KeyQuotedText(line, NameKey);
            continue;
        }
        if (line.find("</TrackData>") != std::string::npos)
            break;
        if (line.find(" NameMadeUp=") != std::string::npos) {
            nameMadeUp = KeyBool(line, " NameMadeUp=");
            continue;
        }
        if (line.find("<PartList>") != std::string::npos) {
            // The nested readers receive index by reference and consume their own lines, so keys
            // inside a part or an instrument are not mistaken for keys of the track.
            Parts->ReadText(lines, index, "</PartList>");
        } else if (line.find("<InstrDef>") != std::string::npos) {
            InstrDef->ReadText(lines, index, "</InstrDef>");
        } else if (line.find(" TrackType=") != std::string::npos) {
            const int32_t kind = KeyInt(line, " TrackType=");
            // An unknown kind is ignored and leaves the type at 2.
            if (kind >= 0 && kind <= 4)
                TrackType = uint8_t(kind);
        } else if (line.find(" Condition=") != std::string::npos) {
            Condition = ReadCondition(line);
        } else if (line.find(" TabArray=") != std::string::npos) {
            ReadTabArray(line, " TabArray=", Tabs);
        } else if (line.find(" TabIdx=") != std::string::npos) {
            TabIdx = KeyInt(line, " TabIdx=");
        } else if (line.find(" GitiChordsOn=") != std::string::npos) {
            GitiChordsOn = KeyBool(line, " GitiChordsOn=");
        } else {
            ReadFieldKeys(line, *this, ReadKeys);
        }
    }
    // Set after the loop, because the NameMadeUp line and the name line may come in either order
    // and the complete name is needed.
    MadeUpName = nameMadeUp ? TrackName : std::string();
}

// Fills tracks that already exist in the table and creates none. It returns with index on the line
// holding closingText, or at the end of the lines.
void ReadTrackList(TTrackTable &tracks, const std::vector<std::string> &lines, int &index, std::string_view closingText)
{
    const int n = int(lines.size());
    for (++index; index < n; ++index) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingText) != std::string::npos)
            return;
        if (line.find("<TrackData>") == std::string::npos || index + 1 >= n)
            continue;
        ++index;
        const std::string &numberLine = lines[size_t(index)];
        // The number is expected directly after the opening tag; a block without it goes to track
        // 1.
        const int32_t number =
            numberLine.find(" TrackNr=") != std::string::npos ? KeyInt(numberLine, " TrackNr=") : 1;
        // Bounds the number before it becomes an index: in a table of 64 tracks, 64 addresses slot
        // 63, while 0 or 65 must not get through.
        CheckedValue(number, 1, int64_t(tracks.size()), "TrackNr");
        if (tracks[size_t(number - 1)]) {
            tracks[size_t(number - 1)]->ReadText(lines, index);
        } else {
            // Skips the whole block of an empty slot, so that its contents are not searched for
            // closingText or another track.
            while (index < n && lines[size_t(index)].find("</TrackData>") == std::string::npos)
                ++index;
        }
    }
}

// ---- Binary form ----

void TTrackHeader::WriteTo(ValueWriter &writer, bool withTag) const
{
    WriteTo(writer, *Parts, withTag);
}

// The order of the calls is the file layout and must stay in step with CreateFromReader and
// ReadLevelFields. The bytes match what the reader expects from level 9 on. No track number is
// written.
void TTrackHeader::WriteTo(ValueWriter &writer, const TPartList &parts, bool withTag) const
{
    if (withTag)
        writer.WriteWord(rtTrackHeader);
    WriteFormatString(writer, TrackName, 31);
    writer.WriteByte(TrackType);
    writer.WriteByte(MidiChannel);
    writer.WriteByte(KeyTyp);
    writer.WriteByte(HdrVolume);
    // Hiding caused by a solo is a passing state, so its bit is masked out as in the text form.
    writer.WriteByte(Condition & uint8_t(~NTC_SoloHide));
    WriteVersionedInt(writer, Transpose);
    parts.WriteTo(writer);
    InstrDef->WriteTo(writer);
    writer.WriteByte(SplitKey);
    writer.WriteByte(ChordsOn ? 1 : 0);
    writer.WriteByte(LyricsOn ? 1 : 0);
    for (int32_t y : {yFirst, yNext, ySec, yText, yChord})
        WriteVersionedInt(writer, y);
    const auto flags = FlagChars(*this);
    writer.Write(flags.data(), flags.size());
    writer.Write(Tabs.data(), Tabs.size());
    writer.WriteByte(Voices);
    writer.WriteByte(GitiChordsOn ? 1 : 0);
    writer.WriteByte(ShowInMainScore ? 1 : 0);
    writer.WriteInt32Raw(MapNr);
    if (writer.Format().StringFormat > 3)
        writer.WriteInt32Raw(FamilyColorNr);
}

// Reads one track in the layout that its level calls for. TrackNr stays 0, since the binary form
// holds no number; the caller has to assign it.
std::unique_ptr<TTrackHeader> TTrackHeader::CreateFromReader(ValueReader &reader, bool withTag)
{
    auto track = std::make_unique<TTrackHeader>(0);
    T &t = *track;
    const int level = reader.Format().Versions[3];
    if (withTag)
        reader.ReadWord();
    t.TrackName = ReadFormatString(reader, reader.Format().Versions[18], 31);
    t.TrackType = reader.ReadByte();
    // Below level 4 an extra byte follows the type. It is unused but must be consumed, or the
    // channel would be read from the wrong place.
    if (level < 4)
        reader.ReadByte();
    t.MidiChannel = reader.ReadByte();
    if (t.MidiChannel > 15)
        throw ERangeError(ErrorText(14213, "MIDI-Kanal außerhalb von 0..15: %1", std::to_string(t.MidiChannel)));
    t.KeyTyp = level < 2 ? 0 : reader.ReadByte();
    if (t.KeyTyp > 15)
        throw ERangeError(ErrorText(14214, "Notensystem außerhalb von 0..15: %1", std::to_string(t.KeyTyp)));
    t.HdrVolume = uint8_t(CheckedValue(reader.ReadByte(), 0, 127, "HdrVolume"));
    t.CurVolume = t.HdrVolume;
    t.HdrVolumeUsed = true;
    const uint8_t condition = reader.ReadByte();
    // Before level 3 the byte was a code and not a set of bits: 1 becomes NTC_Hide, 3 becomes
    // NTC_None and any other value becomes 0.
    t.Condition = level >= 3 ? condition : condition == 1 ? NTC_Hide : condition == 3 ? NTC_None : 0;
    t.Transpose = CheckedValue(ReadFileWidthInt(reader), -MaxTranspose, MaxTranspose, "Transpose");
    if (level < 4)
        t.SetupByte = reader.ReadByte();
    // The parts must be loaded before ReadLevelFields, which may hand lyrics to them and looks at
    // their count to decide on ShowInMainScore.
    t.Parts = TPartList::CreateFromReader(reader);
    t.SendProgram = t.SendVolume = true;
    t.ReadLevelFields(reader, level);
    t.ResetControllerStates();
    // The writer leaves the colour out of formats 3 and below.
    const bool colour = level >= 9 && reader.Format().StringFormat > 3;
    // The old colour is derived from the instrument, so this has to follow ReadLevelFields, which
    // sets InstrDef.
    t.FamilyColorNr = colour ? reader.ReadInt32Raw() : OldFamilyColor(*t.InstrDef);
    return track;
}

// Steps 8 to 12 of the reader: everything between the parts and the colour.
void TTrackHeader::ReadLevelFields(ValueReader &reader, int level)
{
    // Files below level 4 hold none of these values, so nothing is read here. Drum tracks are
    // moved to channel 9, the percussion channel when counting from 0, and this overrides the
    // channel and setup byte already read.
    if (level < 4) {
        const bool drums = TrackType == 1;
        InstrDef = drums ? TInstrDef::CreateDrums() : TInstrDef::CreatePiano();
        if (drums) {
            MidiChannel = 9;
            SetupByte = 0;
        }
        SplitKey = 54;
        ChordsOn = LyricsOn = true;
        yFirst = 150, yNext = 160, ySec = 170, yChord = 45;
    } else {
        InstrDef = TInstrDef::CreateFromReader(reader);
        SplitKey = uint8_t(CheckedValue(reader.ReadByte(), 0, 127, "SplitKey"));
        ChordsOn = reader.ReadByte() != 0;
        LyricsOn = reader.ReadByte() != 0;
        yFirst = CheckedValue(ReadFileWidthInt(reader), -MaxSpacing, MaxSpacing, "yFirst");
        yNext = CheckedValue(ReadFileWidthInt(reader), -MaxSpacing, MaxSpacing, "yNext");
        ySec = CheckedValue(ReadFileWidthInt(reader), -MaxSpacing, MaxSpacing, "ySec");
        // Level 4 ends its distances with ySec, so there yChord and the display flags keep the
        // constructor's values.
        if (level > 4) {
            ReadFileWidthInt(reader);   // yText, derived below
            yChord = ReadFileWidthInt(reader);
            std::array<char, FlagCount> flags;
            reader.Read(flags.data(), flags.size());
            TakeFlagChars(*this, flags);
        }
        // In these two levels the lyrics are stored with the track at song ticks; they are moved
        // into the parts, which is where the program keeps them.
        if (level == 6 || level == 7) {
            TStrCounterColl texts;
            texts.ReadFrom(reader, true);
            DistributeLyrics(texts);
        }
        // An implausible chord distance is replaced rather than refused: 300 is kept, 301 and -1
        // both become 45.
        if (yChord < 0 || yChord > 300)
            yChord = 45;
    }
    // The text line sits 40 units less than yNext, whatever the file held: a yNext of 160 gives
    // 120.
    yText = int32_t(int64_t(yNext) - 40);
    TabIdx = -1;
    if (level < 7) {
        Tabs = DefaultTabArray;
        Voices = 0;
        GitiChordsOn = false;
    } else {
        reader.Read(Tabs.data(), Tabs.size());
        Voices = reader.ReadByte();
        GitiChordsOn = reader.ReadByte() != 0;
    }
    GridScrollPos = -1;
    if (level >= 8) {
        ShowInMainScore = reader.ReadByte() != 0;
        MapNr = reader.ReadInt32Raw();
    } else {
        // Older files do not store the switch, so it is derived: a track is shown when it has
        // parts, is not of the drum type and has no condition set.
        ShowInMainScore = Parts->Count() > 0 && TrackType != 1 && Condition == 0;
    }
}

// ---- Parts ----

std::vector<const TPart *> TTrackHeader::UsedParts() const
{
    // Either all parts or none, so a position in this result is also the position in Parts. The
    // pointers are borrowed and become stale once a part is removed.
    std::vector<const TPart *> parts;
    if (!IsUnused())
        for (int i = 0; i < Parts->Count(); ++i)
            parts.push_back(Parts->Part(i));
    return parts;
}

std::vector<TPart *> TTrackHeader::UsedParts()
{
    std::vector<TPart *> parts;
    if (!IsUnused())
        for (int i = 0; i < Parts->Count(); ++i)
            parts.push_back(Parts->ItemAs<TPart>(i));
    return parts;
}

bool TTrackHeader::PartAtTick(int32_t tick, TPart *&part, int &index)
{
    const TPart *found = nullptr;
    // The const view selects the other overload; without it this function would call itself.
    const bool any = std::as_const(*this).PartAtTick(tick, found, index);
    part = const_cast<TPart *>(found);
    return any;
}

// PartEnd is the last tick inside the part. With parts at 0..1919 and 1920..3839, tick 1919 finds
// the first and 1920 the second. When nothing is found, part is null and index is -1.
bool TTrackHeader::PartAtTick(int32_t tick, const TPart *&part, int &index) const
{
    // The used parts read in place: commands ask this for every note they touch.
    if (!IsUnused())
        for (int i = 0; i < Parts->Count(); ++i)
            if (const TPart *p = Parts->Part(i); p->PartStart <= tick && tick <= p->PartEnd) {
                part = p;
                index = i;
                return true;
            }
    part = nullptr;
    index = -1;
    return false;
}

// Bars are counted from 1 but StartTaktNr from 0. A part with StartTaktNr 4 and TaktNum 2 covers
// bars 5 and 6. The 64-bit sums keep extreme bar numbers from overflowing.
const TPart *TTrackHeader::PartAtBar(int32_t bar) const
{
    // Read in place: the score layout asks this for every staff of every bar.
    if (!IsUnused())
        for (int i = 0; i < Parts->Count(); ++i)
            if (const TPart *p = Parts->Part(i);
                p->StartTaktNr <= int64_t(bar) - 1 && int64_t(bar) - 1 < int64_t(p->StartTaktNr) + p->TaktNum)
                return p;
    return nullptr;
}

TPart *TTrackHeader::PartAtBar(int32_t bar)
{
    return const_cast<TPart *>(std::as_const(*this).PartAtBar(bar));
}

// The result 0 is ambiguous: either no part covers the bar or the part starts at tick 0. Ask
// PartAtBar where the difference matters.
int32_t TTrackHeader::PartStartAtBar(int32_t bar) const
{
    const TPart *p = PartAtBar(bar);
    return p ? p->PartStart : 0;
}

// Finds the first part starting strictly after the tick, so one that starts on it does not count.
// The first hit is the nearest only because the parts are in order of start.
bool TTrackHeader::PartAfterTick(int32_t tick, TPart *&part, int &index)
{
    const auto parts = UsedParts();
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i]->PartStart > tick) {
            part = parts[i];
            index = int(i);
            return true;
        }
    part = nullptr;
    index = -1;
    return false;
}

// Searches from the end for a part that is over before the tick. With parts at 0..959 and
// 960..1919, tick 1919 gives the first part and 1920 the second.
bool TTrackHeader::PartBeforeTick(int32_t tick, TPart *&part, int &index)
{
    const auto parts = UsedParts();
    for (size_t i = parts.size(); i-- > 0;)
        if (parts[i]->PartEnd < tick) {
            part = parts[i];
            index = int(i);
            return true;
        }
    part = nullptr;
    index = -1;
    return false;
}

bool TTrackHeader::RangeIsFree(int32_t from, int32_t to) const
{
    return RangeIsFreeExceptSelected(from, to, true);
}

// The range includes from but not to, while a part includes its PartEnd. Beside a part at
// 960..1919, the ranges 0 to 960 and 1920 to 2880 are free, but 1919 to 2000 is not. With
// countSelected false, selected parts do not block, which suits moving them.
bool TTrackHeader::RangeIsFreeExceptSelected(int32_t from, int32_t to, bool countSelected) const
{
    for (const TPart *p : UsedParts())
        if ((countSelected || !p->Selected) && p->PartStart < to && from <= p->PartEnd)
            return false;
    // A range starting before tick 0 is refused even when no part is in the way.
    return from >= 0;
}

// Tells whether the part's content can shift by delta without passing the start of the next part.
// The last part has no neighbour and can always grow; a part from another track gives false.
bool TTrackHeader::CanInsertTimeInPart(const TPart *part, int32_t tick, int32_t delta) const
{
    const int i = Parts->IndexOf(part);
    if (i < 0)
        return false;
    if (i == Parts->Count() - 1)
        return true;
    const int64_t next = Parts->Part(i + 1)->PartStart;
    if (int64_t(tick) == int64_t(part->PartEnd) + 1)
        return int64_t(tick) + delta <= next;
    const int32_t last = part->LastEventTick();
    // The later of the last event and the insertion point must still fit. With the next part at
    // 1920, the last event at 1800 and tick 960, a delta of 120 fits exactly and 121 does not.
    return (last < tick ? int64_t(tick) : int64_t(last)) + delta <= next;
}

bool TTrackHeader::NoEventsInRange(int32_t from, int32_t to) const
{
    for (const TPart *p : UsedParts())
        if (p->PartStart >= from && p->PartEnd > from && !p->RangeIsEmpty(from, to, true))
            return false;
    return true;
}

// Takes ownership and keeps the list sorted by start. A part with an equal start goes behind the
// existing ones: inserting 960 into 0, 960 returns index 2. Overlaps are not checked, so callers
// ask RangeIsFree first where that matters.
int TTrackHeader::InsertPart(std::unique_ptr<TPart> part)
{
    int at = 0;
    while (at < Parts->Count() && Parts->Part(at)->PartStart <= part->PartStart)
        ++at;
    Parts->Insert(at, std::move(part));
    return at;
}

TPart *TTrackHeader::CreatePart(std::string name, int32_t partStart, int32_t partEnd, uint8_t beatStyle,
                                int32_t taktNum, int32_t startTaktNr, int &index)
{
    auto part = std::make_unique<TPart>(std::move(name), partStart, partEnd, NormalPart, beatStyle, taktNum,
                                        startTaktNr);
    // Taken before the move, which changes the owner but not the object, so the returned pointer
    // stays valid as long as the list keeps the part.
    TPart *raw = part.get();
    index = InsertPart(std::move(part));
    return raw;
}

TPart *TTrackHeader::EnsureCtrlPart(int32_t endTick, bool &created)
{
    TPart *part = nullptr;
    int index = -1;
    created = false;
    if (PartAtTick(1, part, index))
        return part;
    created = true;
    // PartEnd is inclusive, hence the -1: an endTick of 1920 gives a part from 0 to 1919.
    return CreatePart("Ctrl", 0, AddTicks(endTick, -1), 2, 1, 0, index);
}

void TTrackHeader::SetSplit(int32_t tick, uint8_t splitKey, uint8_t keyType)
{
    SplitKey = splitKey;
    KeyTyp = keyType;
    // Goes through Parts directly, so the voices are reassigned even when the track is marked
    // unused.
    for (int i = 0; i < Parts->Count(); ++i)
        Parts->Part(i)->Notes->AssignVoicesBySplit(tick, splitKey);
}

// Moves each text into the part covering its tick and makes the tick relative to the part's start.
// Both loops run backwards, so extracting an entry does not shift those still to be visited, and
// inserting at 0 restores the order: in a part starting at 1920, texts at 1920 and 2400 end up as
// 0, 480.
void TTrackHeader::DistributeLyrics(TStrCounterColl &texts)
{
    for (int p = Parts->Count() - 1; p >= 0; --p) {
        TPart &part = *Parts->Part(p);
        for (int i = texts.Count() - 1; i >= 0; --i) {
            const int32_t tick = texts.Entry(i)->Tick;
            if (tick < part.PartStart || tick > part.PartEnd)
                continue;
            auto entry = texts.Extract(i);
            entry->Tick = tick - part.PartStart;
            part.Lyrics->Insert(0, std::move(entry));
        }
    }
    // Texts that lie in no part are discarded here.
    texts.ClearItems();
}
