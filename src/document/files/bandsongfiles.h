#pragma once
// Two small binary files that travel next to song files: a track file holds
// one track (settings, instrument and parts) for moving it between songs; a
// band-song file holds a band song (the chord sheet of the accompaniment).
#include <cstdint>
#include <memory>
#include <string>

class TBandSong;
class TTapeSong;

// Writes the header (file kind 5, the current header type) and the track
// trackNr (1..64, else ERangeError). Atomic: a failed write keeps the old
// file and raises EWriteError.
void SaveTrackFile(const std::string &fileName, const TTapeSong &song, int trackNr);
// Replaces track trackNr of the song by the track of the file, numbered
// trackNr and selected; the song is marked Modified. False with the song
// unchanged for a file that is not a track file. A damaged file raises an
// error naming the file and leaves the song unchanged.
bool LoadTrackFile(const std::string &fileName, TTapeSong &song, int trackNr);

enum TBandSongLoadCode : int32_t {
    bslLoaded = 0,
    bslMeterMismatch = 1,    // text 12239
    bslUnknownHeader = 2,    // text 12220
    bslNotBandSongName = 3,  // text 12240
};

// Loads a band-song file into the current song (when there is one) or into
// a new song handed back in newSong. The band song must match the meter of
// the current song's bar 1. True when a band song was taken; code tells why
// not. A file that cannot be read raises an error naming the file.
bool LoadBandSongFile(const std::string &fileName, TTapeSong *current, std::unique_ptr<TTapeSong> &newSong,
                      int32_t &code);

// The band-song file kept beside a song file: its name with the band-song
// extension in place of a short one.
std::string BandSongFileBeside(const std::string &songFile);
// Writes the band song in the current form (header type 4) that
// LoadBandSongFile reads. Atomic: a failed write keeps the old file and
// raises EWriteError.
void SaveBandSongFile(const std::string &fileName, const TBandSong &bandSong);
// Takes the band song of the file beside songFile into the song when there is
// one of the song's meter; the song's title and marks stay. True when taken.
// A file that cannot be read raises an error naming the file.
bool LoadBandSongBeside(const std::string &songFile, TTapeSong &song);
