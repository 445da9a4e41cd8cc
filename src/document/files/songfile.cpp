// Opening any song file: the text form or a binary form by its header type.
#include "document/files/songfile.h"

#include "document/files/songbounds.h"
#include "document/song.h"
#include "song/instruments/instrlib.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/track.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {


// Any error of a damaged file travels as a read error naming the file and
// the byte where reading stopped.
[[noreturn]] void ThrowDamaged(const std::string &path, int64_t offset)
{
    try {
        try {
            throw;
        } catch (const SonaviaError &) {
            RethrowAtByte(path, offset);
        }
    } catch (const EReadError &) {
        throw;
    } catch (const SonaviaError &e) {
        EReadError error(e.what());
        error.MarkLocated();
        throw error;
    } catch (const std::exception &e) {
        EReadError error(path + ": " + e.what());
        error.MarkLocated();
        throw error;
    }
}

[[noreturn]] void ThrowUnknownVersion(const std::string &path, const std::string &what)
{
    try {
        throw EReadError(ErrorText(14208, "Unbekannte Version der Songdatei: %1", what));
    } catch (const SonaviaError &) {
        RethrowAtByte(path, 0);
    }
}

} // namespace

std::unique_ptr<TTapeSong> ReadBinarySong(TStream &stream, const std::string &path)
{
    TFileFormat format;
    // A type-1 header has no table of its own: it is read with the table
    // every reader starts with, all zeros.
    format.Versions.fill(0);
    ValueReader reader(stream, format);
    std::unique_ptr<TTapeSong> song;
    uint16_t type = 0;
    try {
        reader.SetPosition(3);
        type = reader.ReadWord();
        reader.SetPosition(0);
    } catch (const SonaviaError &) {
        ThrowDamaged(path, reader.Position());
    }
    if (type < 1 || type > 4)
        ThrowUnknownVersion(path, "Kopftyp " + std::to_string(type));
    try {
        const TFileHeader header(reader);
        if (header.FileKind != SongFileKind)
            ThrowUnknownVersion(path, "Dateiart " + std::to_string(header.FileKind));
        switch (header.HeaderType) {
        case 1:
        case 2: song = CreateFromReader12(reader); break;
        case 3: song = CreateFromReader3(reader); break;
        default: song = CreateFromReader4(reader); break;
        }
        for (const auto &track : song->Tracks)
            for (int i = 0; i < track->Parts->Count(); ++i)
                track->Parts->Part(i)->Notes->RelinkBowEnds();
        if (reader.Format().Versions[5] < 5) {
            ConvertOldRepeatSymbols(*song);
            ConvertOldVoices(*song);
        }
    } catch (const SonaviaError &e) {
        if (e.Located())
            throw;
        ThrowDamaged(path, reader.Position());
    } catch (const std::exception &) {
        ThrowDamaged(path, reader.Position());
    }
    return song;
}

namespace {

bool StartsWithSongTag(const std::vector<uint8_t> &bytes)
{
    return StartsAsSongText(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The readers leave the print tracks without active offsets; a song read
// lays out and prints its arrangements with the page view's offsets, as the
// song had them when it was saved. Only the offsets in use are set: the
// stored values stay as read.
void TakePageViewOffsets(TScoreData *score)
{
    if (!score || !score->PrintSection || !score->PrintSection->PrintTrackList)
        return;
    TPrintTrackList &tracks = *score->PrintSection->PrintTrackList;
    for (int i = 0; i < tracks.Count(); ++i) {
        TPrintTrackObject &t = *tracks.Track(i);
        t.ActiveOffsets = {t.yFirst, t.yNext, t.ySec, t.yText, t.yChord};
    }
}

void TakePageViewOffsets(TTapeSong &song)
{
    for (int i = 0; i < song.ArrangeList.Count(); ++i)
        TakePageViewOffsets(song.ArrangeList.Entry(i)->Score.get());
    TakePageViewOffsets(song.WorkScore.get());
}

} // namespace

bool OpenSongFile(const std::string &path, std::unique_ptr<TTapeSong> &song, bool keepStoredName,
                  std::vector<std::string> *messages)
{
    song.reset();
    const int32_t type = FileTypeOfName(path);
    if (type != ftSong && type != ftTemplate)
        return false;

    std::vector<uint8_t> bytes;
    {
        TFileStream file(path, TFileStream::OpenRead, MaxSongFileBytes);
        bytes.resize(size_t(std::max<int64_t>(file.Size(), 0)));
        bytes.resize(file.Read(bytes.data(), bytes.size()));
    }
    std::unique_ptr<TTapeSong> read;
    if (bytes.size() >= 2 && (bytes[0] | (bytes[1] << 8)) == FileHeaderMagic) {
        TMemoryStream stream(std::move(bytes));
        read = ReadBinarySong(stream, path);
        if (!keepStoredName)
            read->SongName = path;
    } else if (StartsWithSongTag(bytes)) {
        read = std::make_unique<TTapeSong>(path);
        read->DataVersion = SongDataVersion;
        read->SubVersion = 0;
        read->DecVersion = 0;
        read->SaveFormat = 5;
        try {
            const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
            ReadSongTextLines(*read, SongTextLines(text), path, messages);
        } catch (const SonaviaError &) {
            ThrowDamaged(path, 0);
        } catch (const std::exception &) {
            ThrowDamaged(path, 0);
        }
        // Work files are text files: a recovered song keeps the name of
        // the user's file stored in it.
        if (!keepStoredName || read->SongName.empty())
            read->SongName = path;
    } else {
        return false;
    }
    CheckSongWithinLastBar(*read, path);
    TakePageViewOffsets(*read);
    if (InstrLib)
        read->TakeTrackProgramsFromInstruments(*InstrLib);
    read->SongFolder = FolderOf(path);
    read->Untitled = type == ftTemplate;
    SetUpRecordTrack(*read->Track(1));
    song = std::move(read);
    return true;
}

void SetUpRecordTrack(TTrackHeader &track)
{
    if (track.Parts->Count() == 0)
        track.Setup("RECORD", 2, 0, 0, 100, 0, nullptr, true);
}

std::unique_ptr<TTrackHeader> RecordTrackAsStored(const TTrackHeader &track)
{
    std::unique_ptr<TTrackHeader> stored = TTrackHeader::CreateCopy(track);
    SetUpRecordTrack(*stored);
    return stored;
}

std::string SaveRefusal(const std::string &path, const std::string &reason)
{
    return ErrorText(14193, "%1 kann nicht gespeichert werden: %2. Es wurde nichts geschrieben.",
                     CodePageToUtf8(path), reason);
}

void WriteFileAtomically(const std::string &path, const std::function<void(TStream &)> &write)
{
    // The file is made whole in memory first: a writer that fails stops
    // before the file is touched.
    TMemoryStream bytes;
    try {
        write(bytes);
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(path + ": " + e.what());
    }
    const std::vector<uint8_t> &data = bytes.Bytes();
    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char *>(data.data()), data.size()));
}

void WriteFileAtomically(const std::string &path, std::string_view bytes)
{
    // Written as they stand: the file's stream writes a large block
    // straight from it, without a copy.
    WriteChunksAtomically(path, [&](const TPutBytes &put) { put(bytes); });
}

void WriteChunksAtomically(const std::string &path, const std::function<void(const TPutBytes &put)> &write)
{
    try {
        TFileStream out(path, TFileStream::Create);
        write([&](std::string_view chunk) { out.Write(chunk.data(), chunk.size()); });
        out.Commit();
    } catch (const EWriteError &) {
        throw;
    } catch (const std::exception &e) {
        throw EWriteError(path + ": " + e.what());
    }
}
