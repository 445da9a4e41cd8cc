#pragma once
// Opening a MusicXML score in the score-timewise form as a new song. The
// notes of part "P1" become the notes of the first printed track (track 7 of
// the new song), the notes of part "P2" become texts of the karaoke list
// (their step and alteration, such as "Bb"), and the movement title and the
// identification texts go to the main print section of the song's score.
// The key and time signatures of "P1" set the song's maps.
// Other parts, voices, ties, dynamics, lyrics, repeats and layout are not
// read.
//
// The file is read with an XML parser, so the line layout does not matter.
// It is outside input: values that cannot be used are skipped with a
// message, an XML error ends the reading with what was read so far (its
// message names the line and column), and nothing in the file can crash or
// hang the import. GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TTapeSong;

// The largest MusicXML file read, far beyond an orchestral score; a larger
// file is refused before it is read.
inline constexpr int64_t MaxMusicXmlFileBytes = int64_t(128) << 20;

enum class TMusicXmlIssue {
    NotFound,          // the file is missing or cannot be read
    NotMusicXml,       // not XML, or its root is not a timewise score: nothing read
    XmlError,          // the XML is damaged: read up to the error
    NotUtf8,           // bytes that are not UTF-8: read as unknown characters
    BadNumber,         // a numeric value that cannot be read: ignored
    BadDivisions,      // divisions of 0 or below: the previous value is kept
    BadTimeSignature,  // beats or beat type the song cannot hold: ignored
    BadKeySignature,   // fifths outside -7..7: ignored
    MeasureNumber,     // a measure number that is no later bar: the next bar taken
    BarOutOfRange,     // a measure beyond the song's last bar: skipped
    KeyOutOfRange,     // a pitch outside the MIDI keys: the note is skipped
    TickOutOfRange,    // a note or text beyond the song's last tick: skipped
    BackupBeforeBar,   // a backup reaching before the measure: moved to its start
    Microtone,         // an alteration of a fraction of a semitone: rounded
    MoreMessages,      // further messages of a kind not listed one by one
};

struct TMusicXmlMessage {
    TMusicXmlIssue Issue;
    std::string Text;   // English, with the details (measure, value)
};

// Called with the per-mille of the file read, once per measure when it has
// grown; returning false stops the import (Cancelled, no song).
using TMusicXmlProgress = std::function<bool(int perMille)>;

struct TMusicXmlImport {
    // The new song named "Noname.tsn": what was read, or the empty new song
    // when the file could not be read as a score. Empty only when cancelled.
    std::unique_ptr<TTapeSong> Song;
    // The file was read as a timewise score to its end, with or without a
    // title. False with a message when it was missing, not such a score,
    // damaged or cancelled.
    bool Ok = false;
    bool Cancelled = false;
    bool TitleRead = false;   // a movement title was found
    int NotesPlaced = 0;      // notes of "P1" given to the track
    int TextsAdded = 0;       // texts of "P2" added to the karaoke list
    // Ticks per quarter of the song built; the program's resolution is left
    // as it is.
    int32_t Resolution = 96;
    std::vector<TMusicXmlMessage> Messages;
};

TMusicXmlImport ImportMusicXML(const std::string &fileName, const TMusicXmlProgress &onProgress = {});
// The same on the bytes of a file in memory.
TMusicXmlImport ImportMusicXMLBytes(std::span<const uint8_t> bytes, const TMusicXmlProgress &onProgress = {});

// Whether the bytes start a timewise MusicXML score (the root element is
// read, nothing after it). description: "MusicXML Version = 1" when they do,
// else "Load-Error".
bool ProbeMusicXML(std::span<const uint8_t> bytes, std::string &description);
// The same on the start of a file; "Load-Error" when it cannot be read.
bool ProbeMusicXMLFile(const std::string &fileName, std::string &description);
