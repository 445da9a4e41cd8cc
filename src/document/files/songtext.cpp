// The song's text form: the song tag, the data block and the order of the
// list blocks; the nested blocks are written and read by their owners.
#include "document/files/songfile.h"

#include "document/files/songload.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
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

void WriteText(TTapeSong &song, std::vector<std::string> &lines)
{
    lines.push_back(std::string(SongTag));
    WriteDataBlock(song, lines);
    Block(lines, "TaktArtList", [&] { song.TaktArtList.WriteText(lines, Inner); });
    Block(lines, "TuneList", [&] { song.TuneList.WriteText(lines, Inner); });
    if (!song.KaraokeList.Empty())
        Block(lines, "KaraokeList", [&] { song.KaraokeList.WriteText(lines, Inner, false); });
    if (!song.ChordList.Empty())
        Block(lines, "ChordList", [&] { song.ChordList.WriteText(lines, Inner, true); });
    if (!song.MetaEvents.Empty())
        Block(lines, "MetaEvents", [&] { song.MetaEvents.WriteText(lines, Inner); });
    if (!song.SysExColl.Empty())
        Block(lines, "SysExColl", [&] { song.SysExColl.WriteText(lines, Inner); });
    if (!song.GlobalCtrlColl.Empty())
        Block(lines, "GlobalCtrlColl", [&] { song.GlobalCtrlColl.WriteMsgs(lines, Inner); });
    if (song.WorkScore)
        ApplyScoreTrackSettings(*song.WorkScore, song, true);
    Block(lines, "TrackList", [&] {
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            song.Track(t)->WriteText(lines, Inner);
    });
    if (song.ArrangeList.Count() > 0) {
        lines.push_back(" <ArrangeList>");
        song.ArrangeList.WriteText(lines, Inner);
        lines.push_back(" </ArrangeList>");
    }
    lines.push_back("</WOX Song>");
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
        song.MasterTempo = DataInt(line, "MasterTempo=");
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
    ReadSongTextLines(song, ReadTextLines(path), path);
}

void ReadSongTextLines(TTapeSong &song, const std::vector<std::string> &lines, const std::string &path)
{
    const int n = int(lines.size());
    int index = 0;
    try {
        while (index < n && !Holds(lines[size_t(index)], SongTag))
            ++index;
        while (index < n && !Holds(lines[size_t(index)], "<Data>"))
            ++index;
        for (++index; index < n && !Holds(lines[size_t(index)], "</Data>"); ++index)
            ReadSongDataKey(song, lines[size_t(index)]);
        for (++index; index < n; ++index) {
            auto at = [&](std::string_view tag) { return index < n && Holds(lines[size_t(index)], tag); };
            if (at("<TaktArtList>")) {
                song.TaktArtList.ClearItems();
                song.TaktArtList.ReadText(lines, index, "</TaktArtList>");
            }
            if (at("<TuneList>"))
                song.TuneList.ReadText(lines, index, "</TuneList>");
            if (at("<MetaEvents>"))
                song.MetaEvents.ReadText(lines, index, "</MetaEvents>");
            if (at("<KaraokeList>"))
                song.KaraokeList.ReadText(lines, index, true, "</KaraokeList>");
            if (at("<ChordList>"))
                song.ChordList.ReadText(lines, index, false, "</ChordList>");
            if (at("<SysExColl>"))
                song.SysExColl.ReadText(lines, index, "</SysExColl>");
            if (at("<GlobalCtrlColl>"))
                song.GlobalCtrlColl.ReadMsgs(lines, index, "</GlobalCtrlColl>");
            if (at("<TrackList>")) {
                // The list holds every track in use: a recording track it
                // leaves out is not in use (a new song's is).
                song.Tracks[0] = std::make_unique<TTrackHeader>(uint8_t(1));
                ReadTrackList(song.Tracks, lines, index, "</TrackList>");
            }
            if (at("<ArrangeList>"))
                song.ArrangeList.ReadText(lines, index, "</ArrangeList>");
        }
        if (n > 0)
            FinishTextSong(song);
    } catch (const SonaviaError &) {
        RethrowAtLine(path, std::min(index, n - 1) + 1);
    }
}

std::string SongTextFileName(const std::string &fileName, int mode)
{
    const int32_t type = mode == SongTemplateMode ? ftTemplate : ftSong;
    return RemoveShortExt(fileName) + "." + FileTypeExtensions[size_t(type)];
}

void SaveSongText(const std::string &fileName, TTapeSong &song, int mode)
{
    const std::string target = SongTextFileName(fileName, mode);
    std::vector<std::string> lines;
    try {
        WriteText(song, lines);
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(target + ": " + e.what());
    }
    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += "\r\n";
    }
    WriteFileAtomically(target, [&](TStream &out) { out.Write(text.data(), text.size()); });
}
