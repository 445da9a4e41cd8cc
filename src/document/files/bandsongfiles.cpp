/*
 * Moves single tracks and band songs between a song and small binary files, each a file header
 * followed by one object. Loading parses into a local object first and changes the target song
 * only after parsing and checks have succeeded. Parse errors are raised again with the file name
 * and the byte reached, while a file of the wrong sort just gives false. Loading the band song
 * beside a song file goes through the general band-song loader and then puts back the song fields
 * that loader overwrites.
 */
#include "document/files/bandsongfiles.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/recordtags.h"
#include "foundation/woxlist.h"
#include "song/document/banddata.h"

namespace {

constexpr uint8_t TrackFileKind = 5;
constexpr uint8_t BandSongFileKind = 1;
constexpr uint16_t CurrentHeaderType = 5;
// The newest header type the band-song reader takes.
constexpr uint16_t BandSongHeaderType = 4;

// Called before a file is opened or written. It also makes the later index trackNr - 1 and the
// narrowing to 8 bits valid.
void CheckTrackNr(int trackNr)
{
    if (trackNr < 1 || trackNr > TTapeSong::TrackCount)
        throw ERangeError(TrackNumberRangeText(std::to_string(trackNr)));
}

// A reader starts with the version table every reader starts with (zeros),
// so a header of type 1, which carries none, never takes another file's.
TFileFormat FreshReadFormat()
{
    TFileFormat format;
    format.Versions = {};
    return format;
}

// The header type behind the leading word and the file kind; 0 for a file
// too short to hold them. The reader is set back.
uint16_t PeekHeaderType(ValueReader &reader)
{
    const int64_t start = reader.Position();
    // A word, a byte and a word make the 5 bytes read below.
    if (reader.Remaining() < 5)
        return 0;
    reader.ReadWord();
    reader.ReadByte();
    const uint16_t type = reader.ReadWord();
    reader.SetPosition(start);
    return type;
}

// Looks at bar 1 alone and compares the whole style, so 3/8 does not match meter 1 although its
// numerator is 3. A meter other than 0 or 1 matches no song.
bool MatchesMeter(TTapeSong &song, uint8_t meter)
{
    uint16_t style = 0;
    int32_t start = 0;
    song.TaktArtList.BarInfo(1, style, start);
    return (meter == 0 && style == MakeFieldStyle(4, 4)) || (meter == 1 && style == MakeFieldStyle(3, 4));
}

} // namespace

void SaveTrackFile(const std::string &fileName, const TTapeSong &song, int trackNr)
{
    CheckTrackNr(trackNr);
    WriteFileAtomically(fileName, [&](TStream &stream) {
        ValueWriter writer(stream, TFileFormat::Of(int16_t(CurrentHeaderType)));
        TFileHeader header(TrackFileKind, CurrentHeaderType);
        header.WriteTo(writer);
        song.Track(trackNr)->WriteTo(writer, true);
        // Flushed inside the callback, while the stream is still open to take what the writer
        // holds.
        writer.Flush();
    });
}

bool LoadTrackFile(const std::string &fileName, TTapeSong &song, int trackNr)
{
    CheckTrackNr(trackNr);
    TFileStream stream(fileName, TFileStream::OpenRead);
    ValueReader reader(stream, FreshReadFormat());
    std::unique_ptr<TTrackHeader> track;
    try {
        if (!PeekFileHeader(reader))
            return false;
        const TFileHeader header(reader);
        if (header.FileKind != TrackFileKind)
            return false;
        track = TTrackHeader::CreateFromReader(reader, true);
    } catch (const SonaviaError &) {
        // The code below relies on this call raising: track would still be null here.
        RethrowAtByte(fileName, reader.Position());
    }
    track->TrackNr = uint8_t(trackNr);
    track->Selected = true;
    // Tracks counts from 0, track numbers from 1. The track held in this place until now is let
    // go, so pointers to it must not be used afterwards.
    song.Tracks[size_t(trackNr - 1)] = std::move(track);
    song.Modified = true;
    return true;
}

bool LoadBandSongFile(const std::string &fileName, TTapeSong *current, std::unique_ptr<TTapeSong> &newSong,
                      int32_t &code)
{
    // Emptied first, so no failure leaves the caller with a song from an earlier call. When an
    // error is raised, code keeps its old value.
    newSong.reset();
    if (!HasFileType(fileName, ftBandSong)) {
        code = bslNotBandSongName;
        return false;
    }
    TFileStream stream(fileName, TFileStream::OpenRead);
    ValueReader reader(stream, FreshReadFormat());
    std::unique_ptr<TBandSong> bandSong;
    try {
        const uint16_t type = PeekHeaderType(reader);
        // Checked before the header is really read, so an unknown layout gives a code instead of a
        // read error. A file too short for a header arrives here as type 0 and is refused the same
        // way.
        if (type < 1 || type > 4) {
            code = bslUnknownHeader;
            return false;
        }
        const TFileHeader header(reader);
        // The old layouts (types 1 and 2) and the current ones share one reader.
        bandSong = TBandSong::CreateFromReader(reader);
    } catch (const SonaviaError &) {
        RethrowAtByte(fileName, reader.Position());
    }
    TTapeSong *target = current;
    if (current) {
        // An existing song must already fit the band song; a new one takes its meter from the file
        // instead, with 3/4 set from tick 0 for meter 1.
        if (!MatchesMeter(*current, bandSong->Meter)) {
            code = bslMeterMismatch;
            return false;
        }
    } else {
        newSong = std::make_unique<TTapeSong>(fileName);
        if (bandSong->Meter == 1)
            newSong->TaktArtList.ResetFrom(0, 3, 4);
        newSong->Track(1)->Setup("RECORD", 2, 0, 0, 100, 0, nullptr, true);
        target = newSong.get();
    }
    // With BandFromFile set, CreateBandScore keeps these bars and does not refill them from the
    // chord list.
    target->BandSong = std::move(bandSong);
    target->BandFromFile = true;
    target->DisplayTitle = fileName;
    code = bslLoaded;
    return true;
}

std::string BandSongFileBeside(const std::string &songFile)
{
    return RemoveShortExt(songFile) + "." + FileTypeExtensions[ftBandSong];
}

void SaveBandSongFile(const std::string &fileName, const TBandSong &bandSong)
{
    // Checked before the file is touched, since bar numbers have 16 bits: 65535 bars pass, 65536
    // raise the error.
    if (bandSong.BarCount() > 65535)
        throw ERangeError("Zu viele Bandtakte: " + std::to_string(bandSong.BarCount()));
    WriteFileAtomically(fileName, [&](TStream &stream) {
        ValueWriter writer(stream, TFileFormat::Of(int16_t(BandSongHeaderType)));
        TFileHeader header(BandSongFileKind, BandSongHeaderType);
        header.WriteTo(writer);
        bandSong.WriteTo(writer);
        writer.Flush();
    });
}

bool LoadBandSongBeside(const std::string &songFile, TTapeSong &song)
{
    const std::string fileName = BandSongFileBeside(songFile);
    // A songFile that already has the band-song extension yields its own name and must not be
    // loaded as its own companion.
    if (fileName == songFile || !FileExistsB(fileName))
        return false;
    // LoadBandSongFile overwrites both fields on success, so they are kept here and put back. When
    // it returns false it has not changed them, and a meter mismatch simply means nothing was
    // taken.
    const std::string title = song.DisplayTitle;
    const bool fromFile = song.BandFromFile;
    std::unique_ptr<TTapeSong> unused;
    int32_t code = 0;
    if (!LoadBandSongFile(fileName, &song, unused, code))
        return false;
    // With the old BandFromFile value back, a song that had it unset still gets its chords from
    // the chord list in CreateBandScore.
    song.DisplayTitle = title;
    song.BandFromFile = fromFile;
    return true;
}
