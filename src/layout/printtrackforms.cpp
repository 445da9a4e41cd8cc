// The binary records (current and old) and the text block of a print track
// and of the print-track list.
#include "layout/printtrack.h"

#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/recordtags.h"
#include "layout/layoutkeys.h"
#include "layout/printtrackmaps.h"
#include "notation/harmonicalayout.h"
#include "notation/notemap.h"
#include "song/filewidth.h"
#include "song/listheader.h"

namespace {

using P = TPrintTrackObject;

// The record in binary order; TextGroup gives the order of the text block.
constexpr TField<P> TrackFields[] = {
    {" TrackNr=", &P::TrackNr, {.Range = frThrow, .Min = 1, .Max = 64, .Always = true, .TextGroup = 0}},
    {" SecTrackNr=", &P::SecTrackNr, {.Range = frThrow, .Min = 0, .Max = 64, .TextGroup = 26}},
    {" KeyType=", &P::KeyType, {.Range = frZero, .Min = 0, .Max = 15, .TextGroup = 11}},
    {" SplitKey=", &P::SplitKey, {.Range = frThrow, .Min = 0, .Max = 127, .Default = 54, .TextGroup = 37}},
    {" Transpose=", &P::Transpose, {.Binary = fbFileInt, .Range = frThrow, .Min = -127, .Max = 127, .TextGroup = 38}},
    {" Lyrics=", &P::Lyrics, {.TextGroup = 1}},
    {" GlobSymb=", &P::GlobSymb, {.TextGroup = 5}},
    {" Chords=", &P::Chords, {.TextGroup = 2}},
    {" Strophen=", &P::Strophen, {.TextGroup = 4}},
    {" GitCH=", &P::GitCH, {.TextGroup = 8}},
    {" yFirst=", &P::yFirst, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 90, .TextGroup = 14}},
    {" yNext=", &P::yNext, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 140, .TextGroup = 15}},
    {" ySec=", &P::ySec, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 145, .TextGroup = 16}},
    {" yText=", &P::yText, {.Binary = fbFileInt, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 132, .TextGroup = 17}},
    // binary: yFirst - yChord
    {" Voices=", &P::Voices, {.Range = frThrow, .Min = 0, .Max = 255, .TextGroup = 29}},
    {" AllArr=", &P::AllArr, {.Default = 1, .TextGroup = 9}},
    // binary: the symbols
    {" FromLast=", &P::FromLast, {.TextGroup = 40}},
    {" ToNext=", &P::ToNext, {.TextGroup = 41}},
    {" TrackTitle=", &P::TrackTitle, {.TextGroup = 27}},
    {" ShortTitle=", &P::ShortTitle, {.TextGroup = 28}},
    // binary: TabArray, MapTyp, the map
    {" WithHarmFont=", &P::WithHarmFont, {.TextGroup = 32}},
    {" Volten=", &P::Volten, {.TextGroup = 7}},
    {" ShowNoteSymb=", &P::ShowNoteSymb, {.TextGroup = 10}},
    {" Brindo=", &P::Brindo, {.TextGroup = 3}},
    {" SmallNote=", &P::SmallNote, {.TextGroup = 33}},
    {" SingleNote=", &P::SingleNote, {.TextGroup = 34}},
    {" RFromLast=", &P::RFromLast, {.TextGroup = 35}},
    {" RToNext=", &P::RToNext, {.TextGroup = 36}},
    {" Enharm=", &P::Enharm, {.TextGroup = 25}},
    {" FromMeta=", &P::FromMeta, {.TextGroup = 6}},
    // binary: the free texts. The rows below are in the text block only.
    {" yChord=", &P::yChord, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 79, .TextGroup = 18}},
    {" MapTyp=", &P::MapTyp, {.Binary = fbNone, .TextGroup = 43}},
    {" yDruckBDelta=", &P::yDruckBDelta, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Always = true, .TextGroup = 12}},
    {" HarmChordBassDelta=", &P::HarmChordBassDelta, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Always = true, .TextGroup = 13}},
    {" TrackH=", &P::TrackH, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 230, .TextGroup = 19}},
    {" LEyFirst=", &P::LEyFirst, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 126, .TextGroup = 20}},
    {" LEyNext=", &P::LEyNext, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 196, .TextGroup = 21}},
    {" LEySec=", &P::LEySec, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 160, .TextGroup = 22}},
    {" LEyText=", &P::LEyText, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 132, .TextGroup = 23}},
    {" LeyChord=", &P::LeyChord, {.Binary = fbNone, .Range = frThrow, .Min = -MaxPageUnits, .Max = MaxPageUnits, .Default = 79, .TextGroup = 24}},
    {" nMapLine=", &P::nMapLine, {.Binary = fbNone, .Range = frThrow, .Min = 0, .Max = 255, .Default = 5, .TextGroup = 30}},
    {" NoSign=", &P::NoSign, {.Binary = fbNone, .TextGroup = 31}},
    {" AbsTrans=", &P::AbsTrans, {.Binary = fbNone, .Range = frThrow, .Min = -127, .Max = 127, .TextGroup = 39}},
    {" ShowTrack=", &P::ShowTrack, {.Binary = fbNone, .Default = 1, .TextGroup = 42}},
};
// The slices split the table at the values that are stored between its rows, such as the symbols
// or the tuning. The readers and WriteTo use the same slices, so moving a row, or adding one
// before yChord, changes the binary record.
constexpr auto HeadFields = FieldsBefore(TrackFields, " Voices=");                       // rows 2-12
constexpr auto MiddleFields = FieldsBetween(TrackFields, " Voices=", " FromLast=");        // rows 14-15
constexpr auto LinkFields = FieldsBetween(TrackFields, " FromLast=", " TrackTitle=");      // row 17
constexpr auto TitleFields = FieldsBetween(TrackFields, " TrackTitle=", " WithHarmFont="); // row 18
constexpr auto TailFields = FieldsBetween(TrackFields, " WithHarmFont=", " yChord=");      // rows 22-24
// WriteText puts out groups 0 to 28, then the tuning, then 29 to 43.
constexpr uint8_t GroupBeforeTuning = 28;   // the text block's tuning lines follow this group
// Has to equal the highest TextGroup in the table; a row in group 44 would not be written until
// this is raised.
constexpr uint8_t LastGroup = 43;

// Values a damaged record could carry that later code would index with or
// compute from.
void CheckStoredValues(const P &track)
{
    // The tuning has no row in the table, so its string count is checked by hand below. The track
    // is const here: a bad value is reported by an exception, not corrected.
    CheckFields(track, TFields<P>(TrackFields));
    if (track.TrackNr < 1 || track.TrackNr > 64)
        throw ERangeError(TrackNumberRangeText(std::to_string(track.TrackNr)));
    if (track.SecTrackNr > 64)
        throw ERangeError(ErrorText(14268, "Zweite Spurnummer außerhalb von 0..64: %1", std::to_string(track.SecTrackNr)));
    if (track.KeyType > 15)
        throw ERangeError(ErrorText(14214, "Notensystem außerhalb von 0..15: %1", std::to_string(track.KeyType)));
    if (track.TabArray[0] > 8)
        throw ERangeError(ErrorText(14269, "Saitenzahl außerhalb von 0..8: %1", std::to_string(track.TabArray[0])));
}

// Reads the part that the current and the old record have in common, from the tag word to the link
// flags.
void ReadHead(ValueReader &reader, P &track)
{
    // Consumes the tag word that WriteTo puts in front, so that the fields line up.
    reader.ReadWord();
    ReadFields(reader, track, HeadFields);
    // The record holds yFirst - yChord, so yFirst must have been read already: with 90 and a
    // stored 11, yChord is 79. The 64-bit subtraction keeps extreme values from overflowing.
    track.yChord = int32_t(int64_t(track.yFirst) - ReadFileWidthInt(reader));
    ReadFields(reader, track, MiddleFields);
    track.TrackGraficList = TGraficCollection::CreateFromReader(reader);
    ReadFields(reader, track, LinkFields);
}

// A first height from the stored page offsets, 90 + 140 = 230 by default and 375 for type 1 with
// ySec 145. Only type 1 counts ySec here; LayoutTrackHeights works from ActiveOffsets and uses
// StaffHasSecondStaff.
int32_t StoredHeight(const P &track)
{
    int64_t h = int64_t(track.yFirst) + track.yNext;
    if (track.KeyType == 1)
        h += track.ySec;
    return int32_t(h);
}

} // namespace

std::unique_ptr<TPrintTrackObject> TPrintTrackObject::CreateCopy(const TPrintTrackObject &source)
{
    // The default constructor is private, which rules out make_unique.
    std::unique_ptr<P> copy(new P());
    P &c = *copy;
    CopyFields(c, source, TFields<P>(TrackFields));
    // These members have no row in the table, so CopyFields does not reach them. A new member
    // without a row has to be added here as well.
    c.ActiveOffsets = source.ActiveOffsets;
    c.TabArray = source.TabArray;
    c.TabIdx = source.TabIdx;
    c.LegacyMapId = source.LegacyMapId;
    c.NewInDialog = source.NewInDialog;
    if (source.NoteMap)
        c.NoteMap = source.NoteMap->CreateCopy();
    CopyTrackLayout(c, source);
    // The copy gets its own symbols and texts, as each track owns its lists through unique_ptr.
    c.TrackGraficList = TGraficCollection::CreateCopy(*source.TrackGraficList);
    c.FreeTrackTextList = TStrCounterColl::CreateCopy(*source.FreeTrackTextList);
    // A copy is shown, untransposed and unplaced until the next layout.
    c.AbsTrans = 0;
    // These resets have to come after CopyFields, because AbsTrans, ShowTrack and TrackH are rows
    // of the table.
    c.ShowTrack = true;
    c.TrackH = 0;
    c.TrackTop = 0;
    return copy;
}

// A record built only by the readers, from the values of Reset.
std::unique_ptr<TPrintTrackObject> TPrintTrackObject::CreateFromReader(ValueReader &reader)
{
    std::unique_ptr<P> track(new P());
    P &t = *track;
    // Values that the binary record does not hold, such as AbsTrans and ShowTrack, start from what
    // Reset gives them.
    t.Reset();
    ReadHead(reader, t);
    ReadFields(reader, t, TitleFields);
    reader.Read(t.TabArray.data(), t.TabArray.size());
    // Has to come before AccordionHasBarLines below, which needs the map or layout of the track.
    ReadTrackMap(reader, t);
    ReadFields(reader, t, TailFields);
    t.FreeTrackTextList = std::make_unique<TStrCounterColl>();
    t.FreeTrackTextList->ReadFrom(reader, true);
    // Checked once the whole record is read and before the height, tablature index and offsets are
    // derived from it.
    CheckStoredValues(t);
    t.TrackH = StoredHeight(t);
    t.UpdateTabIdx();
    t.ReadDeltas(AccordionHasBarLines(t));
    // The line editor offsets are not part of the binary record and are computed from the page
    // offsets just read.
    t.SetLineEditorOffsets();
    // Until these offsets are filled, LayoutTrackHeights gives the track height 0.
    t.ActiveOffsets = {};
    return track;
}

std::unique_ptr<TPrintTrackObject> TPrintTrackObject::CreateFromOldReader(ValueReader &reader)
{
    std::unique_ptr<P> track(new P());
    P &t = *track;
    t.Reset();
    // This version decides what follows the head: 0 has 48 bytes that are skipped, 1 has title,
    // tuning and free texts, and from 2 on title and tuning are followed by the short title, a key
    // table and further settings.
    const int v = reader.Format().Versions[14];
    ReadHead(reader, t);
    if (v == 0) {
        std::array<uint8_t, 48> skipped;
        reader.Read(skipped.data(), skipped.size());
        // Version 0 brings no title and no tuning, so the title becomes a single space and the
        // tuning stays at its default.
        t.TrackTitle = " ";
    } else {
        t.TrackTitle = ReadFormatString(reader, reader.Format().Versions[18], 31);
        reader.Read(t.TabArray.data(), t.TabArray.size());
        // Only version 1 has the free texts at this place; reading them for another version would
        // put the reader out of step.
        if (v == 1)
            t.FreeTrackTextList->ReadFrom(reader, true);
    }
    CheckStoredValues(t);
    t.UpdateTabIdx();
    t.TrackH = StoredHeight(t);
    // Text lying beyond the next staff offset is pulled back to 40 before it: yNext 120 with yText
    // 132 gives 80. Equal values are left alone.
    if (t.yNext < t.yText)
        t.yText = t.yNext - 40;
    if (v >= 2) {
        t.ShortTitle = reader.ReadString();
        std::array<uint8_t, 256> table;
        // The table is read for each staff type, even where it is not used, to keep the reader in
        // position.
        reader.Read(table.data(), table.size());
        t.LegacyMapId = reader.ReadInt32Raw();
        t.nMapLine = reader.ReadInt32Raw();
        t.NoSign = reader.ReadByte() != 0;
        t.WithHarmFont = reader.ReadByte() != 0;
        t.Volten = reader.ReadByte() != 0;
        t.ShowNoteSymb = reader.ReadByte();
        // The same table feeds an accordion layout for type 12 and a note map for type 8. A type 8
        // track with map id -1 gets no map.
        if (t.KeyType == 12) {
            SetLegacyAccordionLayout(t, table);
        } else if (t.LegacyMapId != -1 && t.KeyType == 8) {
            // Needs nMapLine and NoSign, which are read above. The MapTyp it takes from the new
            // map is then overwritten with 1.
            t.SetLegacyNoteMap(table, t.nMapLine, t.NoSign);
            t.MapTyp = 1;
        }
        // Before version 3 the flag is kept for types 8 and 12 only.
        if (v < 3 && t.KeyType != 8 && t.KeyType != 12)
            t.NoSign = false;
    }
    // Comes after the accordion layout has been set, since its bar lines decide between fixed and
    // configured distances.
    t.ReadDeltas(AccordionHasBarLines(t));
    t.SetLineEditorOffsets();
    t.ActiveOffsets = {};
    return track;
}

// Writes the current form only, in exactly the order in which CreateFromReader takes it back; a
// change in one needs the same change in the other.
void TPrintTrackObject::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtPrintTrackObject);
    WriteFields(writer, *this, HeadFields);
    // Stored as a distance from yFirst, 90 - 79 = 11 by default; ReadHead reverses it.
    WriteVersionedInt(writer, int32_t(int64_t(yFirst) - yChord));
    WriteFields(writer, *this, MiddleFields);
    TrackGraficList->WriteTo(writer);
    WriteFields(writer, *this, LinkFields);
    WriteFields(writer, *this, TitleFields);
    writer.Write(TabArray.data(), TabArray.size());
    WriteTrackMap(writer, *this);
    WriteFields(writer, *this, TailFields);
    FreeTrackTextList->WriteTo(writer, true);
}

void TPrintTrackObject::WriteText(std::vector<std::string> &lines, const std::string &indent,
                                  const TGraficTextOmit *omit) const
{
    lines.push_back(indent + "<PrintTrackObject>");
    WriteFieldKeyGroups(lines, indent, *this, TFields<P>(TrackFields), 0, GroupBeforeTuning);
    // A default tuning can be left out because ReadText starts with Reset, which restores it.
    if (!SameTabArray(TabArray, DefaultTabArray))
        lines.push_back(indent + " TabArray=" + TabArrayText(TabArray));
    // The table has no row for TabIdx; ReadText works it out again from the tuning through
    // UpdateTabIdx.
    if (StaffHasTablature(KeyType))
        lines.push_back(indent + " TabIdx=" + std::to_string(TabIdx));
    WriteFieldKeyGroups(lines, indent, *this, TFields<P>(TrackFields), GroupBeforeTuning + 1, LastGroup);
    WriteTrackMapText(lines, indent, *this);
    // The omit list affects the symbols only; free texts are written whenever there are some.
    if (TrackGraficList->Count() > 0 && !(omit && omit->Leaves(TrackGraficList.get()))) {
        lines.push_back(indent + "<TrackGraficList>");
        TrackGraficList->WriteText(lines, indent);
        lines.push_back(indent + "</TrackGraficList>");
    }
    if (FreeTrackTextList->Count() > 0) {
        lines.push_back(indent + "<FreeTrackTextList>");
        FreeTrackTextList->WriteText(lines, indent, true);
        lines.push_back(indent + "</FreeTrackTextList>");
    }
    lines.push_back(indent + "</PrintTrackObject>");
}

void TPrintTrackObject::ReadText(const std::vector<std::string> &lines, int &index)
{
    // Keys missing from the block keep the values of Reset. Unlike the binary readers, this one
    // does not recompute line editor offsets or accordion distances afterwards, so the values in
    // the text stand.
    Reset();
    const int n = int(lines.size());
    // The increment comes first because index enters on the opening line.
    while (++index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find("</PrintTrackObject>") != std::string::npos)
            break;
        // The readers of nested blocks move index on themselves, so the loop goes on with the line
        // after the block and its content is not taken for keys of the track.
        if (line.find("<NoteMap>") != std::string::npos || line.find("<HarmonicaLayout>") != std::string::npos) {
            ReadTrackMapText(lines, index, *this);
            continue;
        }
        if (line.find("<TrackGraficList>") != std::string::npos) {
            TrackGraficList->ReadText(lines, index, false, "</TrackGraficList>");
            continue;
        }
        if (line.find("<FreeTrackTextList>") != std::string::npos) {
            FreeTrackTextList->ReadText(lines, index, false, "</FreeTrackTextList>");
            continue;
        }
        ReadLayoutKeys(line, *this, TFields<P>(TrackFields));
        if (HasKey(line, " TabArray="))
            ReadTabArray(FromKey(line, " TabArray="), " TabArray=", TabArray);
        // Tested line by line, so a string count above 8 throws before UpdateTabIdx uses the
        // tuning.
        if (TabArray[0] > 8)
            throw ERangeError(ErrorText(14269, "Saitenzahl außerhalb von 0..8: %1", std::to_string(TabArray[0])));
    }
    // Without a closing tag index stops on the last line, and the loop of the calling list then
    // ends normally.
    if (index >= n)
        index = n - 1;
    // Waits for the end of the block because it depends on both KeyType and TabArray.
    UpdateTabIdx();
}

// ---- lists ----

namespace {

int ReadTrackCount(ValueReader &reader)
{
    const TWoxList header(reader);
    // A record takes at least its tag word, so a count above what remains in the reader cannot be
    // right and is refused before the loop starts.
    if (header.StoredCount > reader.Remaining())
        throw EReadError(ErrorText(14270, "Zu viele Druckspuren: %1", std::to_string(header.StoredCount)));
    return header.StoredCount;
}

} // namespace

std::unique_ptr<TPrintTrackList> TPrintTrackList::CreateFromReader(ValueReader &reader)
{
    const int count = ReadTrackCount(reader);
    auto list = std::make_unique<TPrintTrackList>();
    // If a record throws, the unique_ptr frees the tracks read so far and the caller gets no
    // partial list.
    for (int i = 0; i < count; ++i)
        list->Add(TPrintTrackObject::CreateFromReader(reader));
    return list;
}

std::unique_ptr<TPrintTrackList> TPrintTrackList::CreateFromOldReader(ValueReader &reader)
{
    const int count = ReadTrackCount(reader);
    auto list = std::make_unique<TPrintTrackList>();
    for (int i = 0; i < count; ++i)
        list->Add(TPrintTrackObject::CreateFromOldReader(reader));
    return list;
}

void TPrintTrackList::WriteTo(ValueWriter &writer) const
{
    // The header carries the count that ReadTrackCount takes back before the records.
    WriteListHeader(writer, Count());
    for (int i = 0; i < Count(); ++i)
        Track(i)->WriteTo(writer);
}

void TPrintTrackList::ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag)
{
    const int n = int(lines.size());
    while (++index < n) {
        const std::string &line = lines[size_t(index)];
        if (line.find(closingTag) != std::string::npos)
            return;
        if (line.find("<PrintTrackObject>") != std::string::npos) {
            // The arguments are only placeholders, as ReadText resets the track at once.
            // ActiveOffsets is not part of Reset and stays at 100 for each value until it is
            // filled.
            auto track = std::make_unique<TPrintTrackObject>(nullptr, 0, 100, 100, 100, 100, 100);
            // Leaves index on the closing line of the track, so the next pass starts behind it.
            track->ReadText(lines, index);
            Add(std::move(track));
        }
    }
    // Reached only if the closing tag is missing; the tracks read so far are kept.
    index = n - 1;
}

void TPrintTrackList::WriteText(std::vector<std::string> &lines, const std::string &indent,
                                const TGraficTextOmit *omit) const
{
    for (int i = 0; i < Count(); ++i)
        Track(i)->WriteText(lines, indent, omit);
}
