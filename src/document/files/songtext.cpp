// The song's text form: the song tag, the data block and the order of the
// list blocks; the nested blocks are written and read by their owners.
#include "document/files/songfile.h"

#include "document/files/songload.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "foundation/tickresolution.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "song/events/midimsg.h"
#include "song/events/textcompare.h"
#include "song/fontblock.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view SongTag = "<WOX Song>";
const std::string Inner = "  ";

bool Holds(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

// A malformed number reads as 0.
int32_t DataInt(std::string_view line, std::string_view key)
{
    try {
        return KeyInt(line, key);
    } catch (const EConvertError &) {
        return 0;
    }
}

const char *SwingName(uint8_t code)
{
    switch (code) {
    case 0: return "st_8tel";
    case 1: return "st_16tel";
    default: return "st_none";
    }
}

uint8_t SwingCode(std::string_view line)
{
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return 0;
    const std::string_view value = line.substr(equals + 1);
    if (Holds(value, "st_none"))
        return 2;
    if (Holds(value, "st_16tel"))
        return 1;
    return 0;
}

void WriteDataBlock(const TTapeSong &song, std::vector<std::string> &lines)
{
    lines.push_back(" <Data>");
    lines.push_back(Inner + "SongName=" + QuotedText(song.SongName));
    lines.push_back(Inner + "DataVersion=" + std::to_string(SongDataVersion));
    lines.push_back(Inner + "SubVersion=0");
    lines.push_back(Inner + "DecVersion=0");
    lines.push_back(Inner + "MasterTempo=" + std::to_string(song.MasterTempo));
    lines.push_back(Inner + "BeatStyle=" + BeatStyleText(song.BeatStyle));
    if (song.SwingOne)
        lines.push_back(Inner + "SwingOne=" + BoolText(true));
    lines.push_back(Inner + "SwingType=" + SwingName(song.SwingType));
    lines.push_back(Inner + "NotenMin=" + BeatStyleText(song.NotenMin));
    lines.push_back(Inner + "NotenIdeal=" + BeatStyleText(song.NotenIdeal));
    if (song.MasterDelta != 0)
        lines.push_back(Inner + "MasterDelta=" + std::to_string(song.MasterDelta));
    if (song.ppQTickerRes != 96)
        lines.push_back(Inner + "ppQTickerRes=" + std::to_string(song.ppQTickerRes));
    lines.push_back(" </Data>");
    lines.push_back("");
}

// " <tag>", the block's lines, " </tag>" and an empty line.
template <class F> void Block(std::vector<std::string> &lines, const std::string &tag, F &&writeContent)
{
    lines.push_back(" <" + tag + ">");
    writeContent();
    lines.push_back(" </" + tag + ">");
    lines.push_back("");
}

} // namespace

namespace {

// The pieces of the text form, in file order: the song tag with the data
// block, the list blocks, the track list one track at a time (its tags with
// the first and the last track) and the arrangements with the song's end.
enum : int {
    pcData,
    pcTaktArt,
    pcTune,
    pcKaraoke,
    pcChord,
    pcMeta,
    pcSysEx,
    pcGlobalCtrl,
    pcFirstTrack,
    pcLastTrack = pcFirstTrack + TTapeSong::TrackCount - 1,
    pcArrangements,
    pcCount
};

// A track as the text form stores it: with the working score's settings
// (its line-editor offsets) in a copy of its header, track 1 as reading
// sets it up. Null for a track written as it is.
std::unique_ptr<TTrackHeader> StoredHeader(const TTapeSong &song, const TTrackHeader &track)
{
    if (track.TrackNr != 1 && !song.WorkScore)
        return nullptr;
    std::unique_ptr<TTrackHeader> header = TTrackHeader::CreateHeaderCopy(track);
    if (song.WorkScore)
        ApplyScoreTrackSettings(*song.WorkScore, *header, true);
    if (track.TrackNr == 1) {
        header->ShowInMainScore = false;
        if (track.Parts->Count() == 0)
            SetUpRecordTrack(*header);
    }
    return header;
}

void WriteTrackPiece(const TTapeSong &song, int trackNr, std::vector<std::string> &lines,
                     std::span<const TPartTextOmit> omit = {})
{
    if (trackNr == 1)
        lines.push_back(" <TrackList>");
    const TTrackHeader &track = *song.Track(trackNr);
    const std::unique_ptr<TTrackHeader> stored = StoredHeader(song, track);
    (stored ? *stored : track).WriteText(lines, Inner, *track.Parts, omit);
    if (trackNr == TTapeSong::TrackCount) {
        lines.push_back(" </TrackList>");
        lines.push_back("");
    }
}

void WriteArrangementsPiece(const TTapeSong &song, std::vector<std::string> &lines, const TGraficTextOmit *omit)
{
    // Only score arrangements have a text form: a list of marker entries
    // alone writes no block, as the list read back from it would not.
    bool anyScore = false;
    for (int i = 0; i < song.ArrangeList.Count(); ++i)
        anyScore = anyScore || song.ArrangeList.Entry(i)->RegTyp == rkScore;
    if (anyScore) {
        lines.push_back(" <ArrangeList>");
        song.ArrangeList.WriteText(lines, Inner, omit);
        lines.push_back(" </ArrangeList>");
    }
    lines.push_back("</WOX Song>");
}

} // namespace

int TextPieceCount() { return pcCount; }

namespace {

// omit and grafics: the event lists and symbol lists left out.
void WriteTextPiece(const TTapeSong &song, int piece, std::vector<std::string> &lines,
                    std::span<const TPartTextOmit> omit, const TGraficTextOmit *grafics = nullptr)
{
    switch (piece) {
    case pcData:
        lines.push_back(std::string(SongTag));
        WriteDataBlock(song, lines);
        break;
    case pcTaktArt: Block(lines, "TaktArtList", [&] { song.TaktArtList.WriteText(lines, Inner); }); break;
    case pcTune: Block(lines, "TuneList", [&] { song.TuneList.WriteText(lines, Inner); }); break;
    case pcKaraoke:
        if (!song.KaraokeList.Empty())
            Block(lines, "KaraokeList", [&] { song.KaraokeList.WriteText(lines, Inner, false); });
        break;
    case pcChord:
        if (!song.ChordList.Empty())
            Block(lines, "ChordList", [&] { song.ChordList.WriteText(lines, Inner, true); });
        break;
    case pcMeta:
        if (!song.MetaEvents.Empty())
            Block(lines, "MetaEvents", [&] { song.MetaEvents.WriteText(lines, Inner); });
        break;
    case pcSysEx:
        if (!song.SysExColl.Empty())
            Block(lines, "SysExColl", [&] { song.SysExColl.WriteText(lines, Inner); });
        break;
    case pcGlobalCtrl:
        if (!song.GlobalCtrlColl.Empty())
            Block(lines, "GlobalCtrlColl", [&] { song.GlobalCtrlColl.WriteMsgs(lines, Inner); });
        break;
    case pcArrangements: WriteArrangementsPiece(song, lines, grafics); break;
    default:
        if (piece >= pcFirstTrack && piece <= pcLastTrack)
            WriteTrackPiece(song, piece - pcFirstTrack + 1, lines, omit);
        break;
    }
}

} // namespace

void WriteTextPiece(const TTapeSong &song, int piece, std::vector<std::string> &lines)
{
    WriteTextPiece(song, piece, lines, {});
}

void WriteText(const TTapeSong &song, std::vector<std::string> &lines)
{
    for (int piece = 0; piece < pcCount; ++piece)
        WriteTextPiece(song, piece, lines);
}

void ReadSongDataKey(TTapeSong &song, const std::string &line)
{
    if (Holds(line, "SongName="))
        song.SongName = KeyQuotedText(line, "SongName=");
    else if (Holds(line, "DataVersion="))
        song.DataVersion = DataInt(line, "DataVersion=");
    else if (Holds(line, "SubVersion="))
        song.SubVersion = DataInt(line, "SubVersion=");
    else if (Holds(line, "DecVersion="))
        song.DecVersion = DataInt(line, "DecVersion=");
    else if (Holds(line, "MasterTempo="))
        CheckMasterTempo(song.MasterTempo = DataInt(line, "MasterTempo="));
    else if (Holds(line, "BeatStyle="))
        song.BeatStyle = ReadBeatStyle(line, "BeatStyle=");
    else if (Holds(line, "NotenMin="))
        song.NotenMin = ReadBeatStyle(line, "NotenMin=");
    else if (Holds(line, "NotenIdeal="))
        song.NotenIdeal = ReadBeatStyle(line, "NotenIdeal=");
    else if (Holds(line, "SwingOne="))
        song.SwingOne = KeyBool(line, "SwingOne=");
    else if (Holds(line, "SwingType="))
        song.SwingType = SwingCode(line);
    else if (Holds(line, "MasterDelta="))
        song.MasterDelta = DataInt(line, "MasterDelta=");
    else if (Holds(line, "ppQTickerRes="))
        song.ppQTickerRes = DataInt(line, "ppQTickerRes=");
}

bool IsNewerVersion(const TTapeSong &song)
{
    return song.DataVersion > SongDataVersion || song.SubVersion > 0 || song.DecVersion > 0;
}

void ReadSongText(TTapeSong &song)
{
    if (!TextFileExists(song.SongName))
        return;
    song.DataVersion = SongDataVersion;
    song.SubVersion = 0;
    song.DecVersion = 0;
    song.SaveFormat = 5;
    const std::string path = song.SongName;
    TFileStream file(path, TFileStream::OpenRead, MaxSongFileBytes);
    std::string bytes(size_t(std::max<int64_t>(file.Size(), 0)), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    ReadSongTextLines(song, SongTextLines(bytes), path);
}

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::vector<std::string> SongTextLines(std::string_view bytes)
{
    if (!bytes.starts_with(ByteOrderMark))
        return SplitTextLines(bytes);
    std::vector<std::string> lines = SplitTextLines(bytes.substr(ByteOrderMark.size()));
    for (std::string &line : lines)
        if (!IsAscii(line))
            line = Utf8ToCodePage(line);
    return lines;
}

bool StartsAsSongText(std::string_view head)
{
    if (head.starts_with(ByteOrderMark))
        head.remove_prefix(ByteOrderMark.size());
    return head.substr(0, SongTag.size()) == SongTag;
}

void PutSongTextLines(const std::vector<std::string> &lines, const std::string &target,
                      const std::function<void(std::string_view)> &put)
{
    const bool utf8 = std::any_of(lines.begin(), lines.end(),
                                  [](const std::string &line) { return !ForeignCharacters(line).empty(); });
    // Lines gathered into pieces: one call to the file per piece.
    constexpr size_t Piece = 64 * 1024;
    std::string piece;
    piece.reserve(Piece + 256);
    if (utf8)
        piece.append(ByteOrderMark);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!utf8) {
            piece.append(lines[i]);
        } else {
            std::string converted = CodePageToUtf8(lines[i]);
            if (Utf8ToCodePage(converted) != lines[i])
                throw EWriteError(SaveRefusal(target, ErrorText(14196, "Zeile %1 seiner Textform würde aus UTF-8 "
                                                                       "nicht wieder gelesen",
                                                                std::to_string(i + 1))));
            piece.append(converted);
        }
        piece.append("\r\n");
        if (piece.size() >= Piece) {
            put(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        put(piece);
}

namespace {

// ---- The shape of the text form ----
//
// A text song is a tree of blocks: "<WOX Song>" on the first line, the
// sections inside it, "</WOX Song>" on the last. Every line inside is empty,
// a key line ("key=value", a quoted value ending the line), an opening tag
// "<Tag>" (or "<Tag=value>"), its closing tag "</Tag>", an element
// "<Tag=values/>" (a drawing object's opens its block) or a marker
// "[Name]". What has another shape, a tag closed by another one,
// a block left open or any text after the song is damage: the file is
// refused at that line.

struct TSection {
    std::string Name;
    int First = 0;   // the line of the opening tag
    int Last = 0;    // the line of the closing tag
};

constexpr std::string_view KnownSections[] = {"Data",      "TaktArtList",    "TuneList",  "KaraokeList", "ChordList",
                                              "MetaEvents", "SysExColl",     "GlobalCtrlColl", "TrackList",
                                              "ArrangeList"};

bool IsKnownSection(std::string_view name)
{
    return std::find(std::begin(KnownSections), std::end(KnownSections), name) != std::end(KnownSections);
}

// The line shown in a message: its first characters, control bytes as '?'.
std::string Shown(std::string_view line)
{
    constexpr size_t Most = 40;
    std::string text;
    for (char c : line.substr(0, Most))
        text += uint8_t(c) < 0x20 ? '?' : c;
    return "\"" + text + (line.size() > Most ? "...\"" : "\"");
}

[[noreturn]] void RefuseLine(const std::string &path, int index, const std::string &text)
{
    try {
        throw EReadError(text);
    } catch (const SonaviaError &) {
        RethrowAtLine(path, index + 1);
    }
}

enum class TLineKind { Empty, Key, Open, Close, Element, Marker, Other };

struct TLine {
    TLineKind Kind = TLineKind::Other;
    std::string_view Name;   // of a tag or an element
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

bool IsTagName(std::string_view name)
{
    // A loop rather than find_first_of: it runs for every line of a file.
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '<' || c == '>' || c == '=' || c == '/' || c == '\'';
    });
}

TLine Classify(std::string_view line)
{
    const std::string_view text = Trimmed(line);
    if (text.empty())
        return {TLineKind::Empty, {}};
    if (text.front() == '<') {
        if (text.size() > 3 && text.ends_with("/>") && text[1] != '/') {
            const std::string_view body = text.substr(1, text.size() - 3);
            const std::string_view name = body.substr(0, body.find('='));
            if (!IsTagName(name))
                return {TLineKind::Other, {}};
            // A drawing object opens its block with the element of its kind.
            return {name == "FreeDObj" ? TLineKind::Open : TLineKind::Element, name};
        }
        if (text.size() < 3 || text.back() != '>')
            return {TLineKind::Other, {}};
        const bool closing = text[1] == '/';
        std::string_view name = text.substr(closing ? 2 : 1, text.size() - (closing ? 3 : 2));
        // An opening tag may carry a value: "<LineObj=0>".
        if (!closing)
            name = name.substr(0, name.find('='));
        if (!IsTagName(name))
            return {TLineKind::Other, {}};
        return {closing ? TLineKind::Close : TLineKind::Open, name};
    }
    if (text.front() == '[')
        return {text.back() == ']' ? TLineKind::Marker : TLineKind::Other, {}};
    const size_t equals = text.find('=');
    if (equals == 0 || equals == std::string_view::npos)
        return {TLineKind::Other, {}};
    const std::string_view key = text.substr(0, equals);
    if (key.find_first_of(" \t<>'") != std::string_view::npos)
        return {TLineKind::Other, {}};
    // A quoted value runs to the end of the line, which its quote closes.
    const std::string_view value = line.substr(line.find('=') + 1);
    if (!value.empty() && value.front() == '\'' && (value.size() < 2 || value.back() != '\''))
        return {TLineKind::Other, {}};
    return {TLineKind::Key, {}};
}

// The sections of the song, or a read error at the first line that breaks
// the shape of the text form.
std::vector<TSection> SongSections(const std::vector<std::string> &lines, const std::string &path)
{
    struct TOpen {
        std::string_view Name;
        int Line;
    };
    std::vector<TOpen> open;
    std::vector<TSection> sections;
    const int n = int(lines.size());
    int first = 0;
    while (first < n && Classify(lines[size_t(first)]).Kind == TLineKind::Empty)
        ++first;
    bool ended = false;
    for (int i = first; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        // A carriage return ends a line only before its line feed; one alone
        // (outside a quoted text) joined lines of a file with other line ends.
        const size_t cr = line.find('\r');
        if (cr != std::string::npos && cr < line.find('\''))
            RefuseLine(path, i,
                       ErrorText(14232, "Die Zeile enthält ein Zeilenende aus CR allein; die Zeilen der Datei enden "
                                        "nicht mit CR LF",
                                 {}));
        const TLine kind = Classify(line);
        if (ended) {
            if (kind.Kind != TLineKind::Empty)
                RefuseLine(path, i, ErrorText(14233, "Nach dem Ende des Songs (</WOX Song>) folgt noch Text: %1", Shown(line)));
            continue;
        }
        if (i == first) {
            if (kind.Kind != TLineKind::Open || kind.Name != "WOX Song")
                RefuseLine(path, i, ErrorText(14234, "Die Datei beginnt nicht mit <WOX Song>: %1", Shown(line)));
            open.push_back({kind.Name, i});
            continue;
        }
        switch (kind.Kind) {
        case TLineKind::Empty:
            break;
        case TLineKind::Other:
            RefuseLine(path, i, ErrorText(14235, "Die Zeile ist weder ein Schlüssel noch ein Tag: %1", Shown(line)));
        case TLineKind::Key:
        case TLineKind::Marker:
        case TLineKind::Element:
            if (open.size() == 1)
                RefuseLine(path, i, ErrorText(14236, "Die Zeile steht außerhalb eines Abschnitts: %1", Shown(line)));
            break;
        case TLineKind::Open:
            open.push_back({kind.Name, i});
            break;
        case TLineKind::Close: {
            const TOpen &block = open.back();
            if (block.Name != kind.Name)
                RefuseLine(path, i,
                           ErrorText(14237, "Das Tag </%1> schließt nicht den Block <%2> aus Zeile %3",
                                     std::string(kind.Name), std::string(block.Name), std::to_string(block.Line + 1)));
            if (open.size() == 2)
                sections.push_back({std::string(block.Name), block.Line, i});
            open.pop_back();
            ended = open.empty();
            break;
        }
        }
    }
    if (!open.empty())
        RefuseLine(path, std::max(n - 1, 0),
                   ErrorText(14238, "Der Block <%1> aus Zeile %2 wird nicht geschlossen: die Datei ist unvollständig",
                             std::string(open.back().Name), std::to_string(open.back().Line + 1)));
    if (first >= n)
        RefuseLine(path, 0, ErrorText(14239, "Die Datei enthält keinen Song", {}));
    return sections;
}

} // namespace

void ReadSongTextLines(TTapeSong &song, const std::vector<std::string> &lines, const std::string &path,
                       std::vector<std::string> *messages)
{
    const std::vector<TSection> sections = SongSections(lines, path);
    // The data block first: its version decides about sections unknown here.
    std::vector<bool> seen(std::size(KnownSections), false);
    for (const TSection &section : sections) {
        const size_t known = size_t(std::find(std::begin(KnownSections), std::end(KnownSections), section.Name) -
                                    std::begin(KnownSections));
        if (known < seen.size() && seen[known])
            RefuseLine(path, section.First,
                       ErrorText(14240, "Der Abschnitt <%1> steht zweimal in der Datei", section.Name));
        if (known < seen.size())
            seen[known] = true;
        if (section.Name != "Data")
            continue;
        for (int i = section.First + 1; i < section.Last; ++i) {
            try {
                ReadSongDataKey(song, lines[size_t(i)]);
            } catch (const SonaviaError &) {
                RethrowAtLine(path, i + 1);
            }
        }
    }
    int index = 0;
    try {
        for (const TSection &section : sections) {
            const std::string &name = section.Name;
            index = section.First;
            if (name == "Data") {
                continue;
            } else if (!IsKnownSection(name)) {
                if (!IsNewerVersion(song))
                    RefuseLine(path, index, "Unbekannter Abschnitt <" + name + ">");
                if (messages)
                    messages->push_back("The section <" + name + "> at line " + std::to_string(index + 1) +
                                        " of a newer version of the program was skipped.");
                continue;
            } else if (name == "TaktArtList") {
                song.TaktArtList.ClearItems();
                song.TaktArtList.ReadText(lines, index, "</TaktArtList>");
            } else if (name == "TuneList") {
                song.TuneList.ReadText(lines, index, "</TuneList>");
            } else if (name == "MetaEvents") {
                song.MetaEvents.ReadText(lines, index, "</MetaEvents>");
            } else if (name == "KaraokeList") {
                song.KaraokeList.ReadText(lines, index, true, "</KaraokeList>");
            } else if (name == "ChordList") {
                song.ChordList.ReadText(lines, index, false, "</ChordList>");
            } else if (name == "SysExColl") {
                song.SysExColl.ReadText(lines, index, "</SysExColl>");
            } else if (name == "GlobalCtrlColl") {
                song.GlobalCtrlColl.ReadMsgs(lines, index, "</GlobalCtrlColl>");
            } else if (name == "TrackList") {
                // The list holds every track in use: a recording track it
                // leaves out is not in use (a new song's is).
                song.Tracks[0] = std::make_unique<TTrackHeader>(uint8_t(1));
                ReadTrackList(song.Tracks, lines, index, "</TrackList>");
            } else if (name == "ArrangeList") {
                song.ArrangeList.ReadText(lines, index, "</ArrangeList>");
            }
            CheckSongListTicks(song);
            // A text inside the block that reads as its closing tag ends it early.
            if (index != section.Last)
                RefuseLine(path, index,
                           ErrorText(14241, "Der Abschnitt <%1> aus Zeile %2 endet nicht an seinem schließenden Tag "
                                            "in Zeile %3",
                                     name, std::to_string(section.First + 1), std::to_string(section.Last + 1)));
        }
        FinishTextSong(song);
    } catch (const SonaviaError &) {
        RethrowAtLine(path, std::min(index, int(lines.size()) - 1) + 1);
    }
}

std::string SongTextFileName(const std::string &fileName, int mode)
{
    const int32_t type = mode == SongTemplateMode ? ftTemplate : ftSong;
    return RemoveShortExt(fileName) + "." + FileTypeExtensions[size_t(type)];
}

void CheckTextReadsBack(const std::vector<std::string> &lines, const std::string &target)
{
    // Reading sets the program's resolution, which the check leaves as it was.
    const TTickerResolution resolution = TickerResolution;
    size_t differs = 0;
    bool same = true;
    try {
        TTapeSong back(target);
        ReadSongTextLines(back, lines, target);
        // The song read back, written piece by piece against the lines.
        std::vector<std::string> piece;
        for (int p = 0; p < TextPieceCount() && same; ++p) {
            piece.clear();
            WriteTextPiece(back, p, piece);
            const size_t room = lines.size() - differs;
            const auto other = lines.begin() + std::ptrdiff_t(differs);
            const auto mismatch =
                std::mismatch(piece.begin(), piece.end(), other, other + std::ptrdiff_t(std::min(room, piece.size())));
            differs += size_t(mismatch.first - piece.begin());
            same = mismatch.first == piece.end();
        }
        same = same && differs == lines.size();
    } catch (const std::exception &e) {
        TickerResolution = resolution;
        throw EWriteError(SaveRefusal(target, ErrorText(14194, "der Song würde aus seiner Datei nicht wieder "
                                                               "gelesen (%1)",
                                                        e.what())));
    }
    TickerResolution = resolution;
    if (!same)
        throw EWriteError(SaveRefusal(target, ErrorText(14195, "der Song würde nicht so wieder gelesen, wie er ist "
                                                               "(Zeile %1 seiner Textform)",
                                                        std::to_string(differs + 1))));
}

namespace {

// The key of a text-form line ("BeatStyle" of "  BeatStyle=BS_16tel"), or
// the line's tag.
std::string TextLineKey(const std::string &line)
{
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t end = line.find_first_of("=>", first);
    return line.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

class TKeyCollector {
public:
    explicit TKeyCollector(std::vector<std::string> &keys) : keys_(keys) {}
    void Add(const std::string &line)
    {
        std::string key = TextLineKey(line);
        if (!key.empty() && std::find(keys_.begin(), keys_.end(), key) == keys_.end())
            keys_.push_back(std::move(key));
    }

private:
    std::vector<std::string> &keys_;
};

// How far ahead of from the line stands in lines, looked for among the next
// few lines only; npos when it is not there.
size_t DistanceTo(const std::vector<std::string> &lines, size_t from, const std::string &line)
{
    constexpr size_t Reach = 64;
    for (size_t k = from; k < lines.size() && k - from < Reach; ++k)
        if (lines[k] == line)
            return k - from;
    return std::string::npos;
}

// Walks both pieces in order: a line whose key both hold with other values
// differs in that key; a line only one side holds (the other meets the
// line after it again soon) differs in its own.
void AddDifferingKeys(const std::vector<std::string> &x, const std::vector<std::string> &y, TKeyCollector &keys)
{
    size_t i = 0, j = 0;
    while (i < x.size() || j < y.size()) {
        if (i == x.size()) {
            keys.Add(y[j++]);
        } else if (j == y.size()) {
            keys.Add(x[i++]);
        } else if (x[i] == y[j]) {
            ++i, ++j;
        } else if (TextLineKey(x[i]) == TextLineKey(y[j])) {
            keys.Add(x[i++]);
            ++j;
        } else {
            const size_t inY = DistanceTo(y, j, x[i]), inX = DistanceTo(x, i, y[j]);
            if (inY != std::string::npos && (inX == std::string::npos || inY <= inX)) {
                while (y[j] != x[i])
                    keys.Add(y[j++]);
            } else if (inX != std::string::npos) {
                while (x[i] != y[j])
                    keys.Add(x[i++]);
            } else {
                keys.Add(x[i++]);
                keys.Add(y[j++]);
            }
        }
    }
}

// Whether two event lists write the same text: the same ticks, at each the
// same messages in the same order, their attributes the same as their
// fields tell. False says nothing; their text forms are compared then.
bool SameEvents(const TMidiCounterColl &a, const TMidiCounterColl &b)
{
    if (a.Count() != b.Count())
        return false;
    auto other = b.begin();
    for (const TMidiCounter *c : a) {
        const TMidiCounter *d = *other++;
        if (c->Tick != d->Tick || c->Msgs.Count() != d->Msgs.Count())
            return false;
        TMidiMsg *const *at = d->Msgs.begin();
        for (const TMidiMsg *x : c->Msgs) {
            const TMidiMsg &m = *x, &n = **at++;
            if (m.Status != n.Status || m.Data1 != n.Data1 || m.Data2 != n.Data2 || m.Flags != n.Flags)
                return false;
            if ((m.Attributes || n.Attributes) &&
                TAttributeList::CompareText(m.Attributes.get(), n.Attributes.get()) != TTextVerdict::Same)
                return false;
        }
    }
    return true;
}

// The event lists two tracks' parts hold alike (SameEvents), for the
// comparison of their text to leave out on both sides: the bulk of a song is
// compared without writing it. Empty when the tracks' parts differ in number.
std::vector<TPartTextOmit> EventsAlike(const TTrackHeader &a, const TTrackHeader &b)
{
    std::vector<TPartTextOmit> alike;
    if (a.Parts->Count() != b.Parts->Count())
        return alike;
    alike.resize(size_t(a.Parts->Count()));
    for (int i = 0; i < a.Parts->Count(); ++i) {
        const TPart &x = *a.Parts->Part(i), &y = *b.Parts->Part(i);
        alike[size_t(i)] = {SameEvents(*x.Notes, *y.Notes), SameEvents(*x.Ctrls, *y.Ctrls)};
    }
    return alike;
}

// The score arrangements in the order the text form writes them.
std::vector<const TScoreData *> WrittenScores(const TTapeSong &song)
{
    std::vector<const TScoreData *> scores;
    for (int i = 0; i < song.ArrangeList.Count(); ++i)
        if (const TRegisterObject *entry = song.ArrangeList.Entry(i); entry->RegTyp == rkScore)
            scores.push_back(entry->Score.get());
    return scores;
}

void AddIfAlike(const TGraficCollection *x, const TGraficCollection *y, TGraficTextOmit &omitA,
                TGraficTextOmit &omitB)
{
    if (x && y && x->Count() > 0 && TGraficCollection::SameText(*x, *y)) {
        omitA.Add(*x);
        omitB.Add(*y);
    }
}

// The symbol lists that two songs' arrangements hold alike at the same place
// of their text forms (the same print track of the same score), for the
// comparison to leave out on both sides: a score's symbols are most of it.
void GraficsAlike(const TTapeSong &a, const TTapeSong &b, TGraficTextOmit &omitA, TGraficTextOmit &omitB)
{
    const std::vector<const TScoreData *> x = WrittenScores(a), y = WrittenScores(b);
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (!x[i] || !y[i])
            continue;
        AddIfAlike(x[i]->GlobalGraficList.get(), y[i]->GlobalGraficList.get(), omitA, omitB);
        const TPrintTrackList *tracksA = x[i]->PrintSection ? x[i]->PrintSection->PrintTrackList.get() : nullptr;
        const TPrintTrackList *tracksB = y[i]->PrintSection ? y[i]->PrintSection->PrintTrackList.get() : nullptr;
        if (!tracksA || !tracksB)
            continue;
        for (int k = 0; k < std::min(tracksA->Count(), tracksB->Count()); ++k)
            AddIfAlike(tracksA->Track(k)->TrackGraficList.get(), tracksB->Track(k)->TrackGraficList.get(), omitA,
                       omitB);
    }
}

// What the comparison of piece p of two songs' text forms leaves out: the
// event lists their tracks hold alike, the symbol lists their arrangements
// hold alike.
struct TPieceOmit {
    std::vector<TPartTextOmit> Parts;
    TGraficTextOmit GraficsA, GraficsB;
};

TPieceOmit PieceAlike(const TTapeSong &a, const TTapeSong &b, int p)
{
    TPieceOmit omit;
    if (p >= pcFirstTrack && p <= pcLastTrack)
        omit.Parts = EventsAlike(*a.Track(p - pcFirstTrack + 1), *b.Track(p - pcFirstTrack + 1));
    if (p == pcArrangements)
        GraficsAlike(a, b, omit.GraficsA, omit.GraficsB);
    return omit;
}

// Piece p of both songs' text forms, leaving out what both hold alike.
void WriteTextPieces(const TTapeSong &a, const TTapeSong &b, int p, std::vector<std::string> &x,
                     std::vector<std::string> &y)
{
    const TPieceOmit omit = PieceAlike(a, b, p);
    x.clear();
    y.clear();
    WriteTextPiece(a, p, x, omit.Parts, &omit.GraficsA);
    WriteTextPiece(b, p, y, omit.Parts, &omit.GraficsB);
}

} // namespace

std::vector<std::string> TextFormDifferences(const TTapeSong &a, const TTapeSong &b)
{
    std::vector<std::string> keys;
    TKeyCollector collector(keys);
    std::vector<std::string> x, y;
    for (int p = 0; p < TextPieceCount(); ++p) {
        WriteTextPieces(a, b, p, x, y);
        if (x != y)
            AddDifferingKeys(x, y, collector);
    }
    return keys;
}

namespace {

// The text form read back, written piece by piece against the song's own
// pieces, each written under the resolution it was written or read with.
// Event lists and symbol lists that both hold alike are set aside: they
// write the same lines, so the bulk of a song is not written twice.
bool SongTextReadsBack(const TTapeSong &song, const std::vector<std::string> &lines, const std::string &target)
{
    const TTickerResolution resolution = TickerResolution;
    const auto restore = [&] { TickerResolution = resolution; };
    try {
        TTapeSong back(target);
        ReadSongTextLines(back, lines, target);
        const TTickerResolution backResolution = TickerResolution;
        std::vector<std::string> x, y;
        for (int p = 0; p < TextPieceCount(); ++p) {
            const TPieceOmit omit = PieceAlike(song, back, p);
            x.clear();
            y.clear();
            TickerResolution = resolution;
            WriteTextPiece(song, p, x, omit.Parts, &omit.GraficsA);
            TickerResolution = backResolution;
            WriteTextPiece(back, p, y, omit.Parts, &omit.GraficsB);
            if (x != y) {
                restore();
                return false;
            }
        }
    } catch (const std::exception &) {
        restore();
        return false;
    }
    restore();
    return true;
}

// Room for a line per message of the parts and a few hundred more: the
// text form is mostly these lines.
size_t MessageLineEstimate(const TTapeSong &song)
{
    return 512 + PartMessageCount(song);
}

// A form that does not read back is looked at line by line, to name the
// first line that differs or the reader's complaint.
void CheckSongTextReadsBack(const TTapeSong &song, const std::vector<std::string> &lines, const std::string &target)
{
    if (!SongTextReadsBack(song, lines, target))
        CheckTextReadsBack(lines, target);
}

} // namespace

void SaveSongText(const std::string &fileName, const TTapeSong &song, int mode)
{
    const std::string target = SongTextFileName(fileName, mode);
    std::vector<std::string> lines;
    lines.reserve(MessageLineEstimate(song));
    try {
        WriteText(song, lines);
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(target + ": " + e.what());
    }
    CheckSongTextReadsBack(song, lines, target);
    WriteChunksAtomically(target, [&](const TPutBytes &put) { PutSongTextLines(lines, target, put); });
}

size_t PartMessageCount(const TTapeSong &song)
{
    size_t count = 0;
    for (const auto &track : song.Tracks)
        for (int i = 0; i < track->Parts->Count(); ++i) {
            const TPart &part = *track->Parts->Part(i);
            for (const TMidiCounterColl *events :
                 {static_cast<const TMidiCounterColl *>(part.Notes.get()), static_cast<const TMidiCounterColl *>(part.Ctrls.get())})
                for (const TMidiCounter *c : *events)
                    count += size_t(c->Msgs.Count());
        }
    return count;
}
