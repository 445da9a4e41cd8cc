// Track names in written MIDI files: a track keeps the name its file gave it
// or the user typed; a name the program made up after the instrument is left
// out, and the song files keep which is which in both their forms.
#include "document/files/songfile.h"
#include "document/midifiles/smfbytes.h"
#include "document/midifiles/smfimport.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "song/document/track.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "../song/instrtestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <set>

namespace smfexportnames {

using Bytes = std::vector<uint8_t>;

// The track names (meta type 3) of each chunk of a file, chunk 0 first.
std::vector<std::vector<std::string>> ChunkNames(const Bytes &file)
{
    std::vector<std::vector<std::string>> chunks;
    size_t at = 14;
    while (at + 8 <= file.size()) {
        const size_t length = ReadBE32(file.data() + at + 4);
        const size_t end = std::min(file.size(), at + 8 + length);
        std::vector<std::string> names;
        if (std::equal(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at) + 4, "MTrk")) {
            TSmfByteReader in(std::span<const uint8_t>(file.data() + at + 8, end - at - 8));
            uint8_t running = 0;
            while (!in.AtEnd()) {
                uint32_t value = 0;
                bool complete = false;
                in.ReadVarLen(value, complete);
                uint8_t b = 0;
                if (!in.ReadByte(b))
                    break;
                if (b == 0xFF) {
                    uint8_t type = 0;
                    in.ReadByte(type);
                    in.ReadVarLen(value, complete);
                    value = uint32_t(std::min<uint64_t>(value, in.Left()));
                    if (type == 3)
                        names.emplace_back(reinterpret_cast<const char *>(in.Here()), value);
                    in.Skip(value);
                } else if (b == 0xF0 || b == 0xF7) {
                    in.ReadVarLen(value, complete);
                    in.Skip(std::min<uint64_t>(value, in.Left()));
                } else {
                    if (b & 0x80)
                        running = b;
                    const int data = (running & 0xE0) == 0xC0 ? 1 : 2;
                    in.Skip(uint64_t((b & 0x80) ? data : data - 1));
                }
            }
        }
        chunks.push_back(names);
        at = end;
    }
    return chunks;
}

Bytes FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Null for a file the reader refuses.
std::unique_ptr<TTapeSong> Imported(const Bytes &file, const TInstrLib *library)
{
    auto song = std::make_unique<TTapeSong>("names.mid");
    TSmfImport import(*song, {}, library);
    return import.ImportMemory(file).Ok() ? std::move(song) : nullptr;
}

// The names of the written file's track chunks (the conductor's left out).
std::vector<std::string> WrittenTrackNames(const TTapeSong &song, const TInstrLib *library)
{
    TSaveSMFObject writer(song, library);
    std::vector<std::string> names;
    const auto chunks = ChunkNames(writer.BuildFile(1, false));
    for (size_t c = 1; c < chunks.size(); ++c)
        names.insert(names.end(), chunks[c].begin(), chunks[c].end());
    return names;
}

} // namespace smfexportnames

using namespace smfexportnames;

// Every fixture and public file imported (without a library, with the
// General MIDI library and with a first start's library) and written as a
// format 1 file: each track name written is one of the file's, a name the
// user gives a track is written, and the song's text and binary forms keep
// which names are the program's.
TEST(SmfExportNames, ThePublicFilesWriteNoTrackNameTheyDidNotHave)
{
    InstrStateGuard guard;
    const std::unique_ptr<TInstrLib> gm = CreateGMInstrLib("", "names.lbr");
    // The library a first start makes: General MIDI on the built-in synthesizer.
    const std::unique_ptr<TInstrLib> first = CreateDefaultInstrLib("", "first.lbr", 1, {{{"Synthesizer", true}}, {}});
    QTemporaryDir dir;
    int madeUp = 0;
    // The files of the reader's fixtures and the public files of the scores.
    std::vector<std::string> files;
    for (const QString &folder : {QStringLiteral(SONAVIA_TEST_DATA), QStringLiteral(SONAVIA_SCORES_DATA)})
        for (const QFileInfo &info :
             QDir(folder).entryInfoList({"*.mid", "*.kar", "*.rmi"}, QDir::Files, QDir::Name))
            files.push_back(info.absoluteFilePath().toStdString());
    ASSERT_GT(files.size(), 60u);
    int withNames = 0;
    for (const std::string &name : files) {
        const Bytes file = FileBytes(name);
        // The file's names, without the zero bytes some writers end them with.
        std::set<std::string> inFile;
        for (const auto &chunk : ChunkNames(file))
            for (std::string track : chunk) {
                track.erase(track.find_last_not_of('\0') + 1);
                inFile.insert(track);
            }
        for (const TInstrLib *library : {static_cast<const TInstrLib *>(nullptr), static_cast<const TInstrLib *>(gm.get()),
                                         static_cast<const TInstrLib *>(first.get())}) {
            SCOPED_TRACE(name + (!library        ? " without a library"
                                              : library == gm.get() ? " with the General MIDI library"
                                                                     : " with a first start's library"));
            const std::unique_ptr<TTapeSong> song = Imported(file, library);
            if (!song)
                continue;   // a file the reader refuses
            const std::vector<std::string> written = WrittenTrackNames(*song, library);
            withNames += !written.empty();
            for (const std::string &track : written)
                EXPECT_TRUE(inFile.count(track)) << "\"" << track << "\" is no name of the file";

            // The song's text form and binary form keep the names as they are.
            std::vector<std::string> lines;
            WriteText(*song, lines);
            TTapeSong text("names.tsn");
            ReadSongTextLines(text, lines, "names.tsn");
            EXPECT_EQ(WrittenTrackNames(text, library), written) << "through the text form";
            const std::string binary = dir.filePath("names.tsn").toStdString();
            SaveSongBinary(binary, *song);
            std::unique_ptr<TTapeSong> fromBinary;
            ASSERT_TRUE(OpenSongFile(binary, fromBinary, false));
            EXPECT_EQ(WrittenTrackNames(*fromBinary, library), written) << "through the binary form";

            // A track the user names is written with that name.
            for (int t = 2; t <= TTapeSong::TrackCount; ++t) {
                TTrackHeader &track = *song->Track(t);
                if (track.Parts->Count() == 0 || !track.NameMadeUp())
                    continue;
                ++madeUp;
                track.TrackName = "Named by the user";
                const std::vector<std::string> named = WrittenTrackNames(*song, library);
                EXPECT_EQ(std::count(named.begin(), named.end(), "Named by the user"), 1);
                break;
            }
        }
    }
    EXPECT_GT(madeUp, 0) << "some files have tracks the program named";
    EXPECT_GT(withNames, 0) << "some files name their tracks";
}

// The mark of a made-up name in both forms of a track: written while the
// name is the program's, gone once the user renamed the track; a track of an
// older file, without the mark, keeps its name as the user's.
TEST(SmfExportNames, TheMarkOfAMadeUpNameTravelsInBothFormsOfATrack)
{
    struct Case {
        const char *what;
        std::string madeUp;
        bool marked;
    };
    for (const Case &c : {Case{"made up", "Acoustic Grand Piano", true}, Case{"renamed by the user", "Piano", false},
                          Case{"an older track", "", false}}) {
        SCOPED_TRACE(c.what);
        TTrackHeader track(3);
        track.TrackName = "Acoustic Grand Piano";
        track.MadeUpName = c.madeUp;
        track.Parts->Add(std::make_unique<TPart>("A", 0, 383, 0, 2, 1, 1));
        EXPECT_EQ(track.NameMadeUp(), c.marked);

        std::vector<std::string> lines;
        track.WriteText(lines, "");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " NameMadeUp=TRUE"), c.marked ? 1 : 0);
        TTrackHeader text(3);
        int index = 1;
        text.ReadText(lines, index);
        EXPECT_EQ(text.TrackName, track.TrackName);
        EXPECT_EQ(text.NameMadeUp(), c.marked);

        TMemoryStream stream;
        {
            ValueWriter writer(stream);
            track.WriteTo(writer, true);
        }
        stream.Seek(0);
        ValueReader reader(stream);
        const std::unique_ptr<TTrackHeader> binary = TTrackHeader::CreateFromReader(reader, true);
        EXPECT_EQ(binary->TrackName, track.TrackName);
        EXPECT_EQ(binary->NameMadeUp(), c.marked);
        EXPECT_EQ(TTrackHeader::CreateCopy(track)->NameMadeUp(), c.marked);
    }
}
