// The key finder on real pieces whose keys are known: each file is read
// through the MIDI import and its pitched notes weighed as for a file that
// names no key, whatever signatures the file carries.
#include "document/keyfinder.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "foundation/filetypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string FoundKeys(const std::string &name)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/" + name;
    TTapeSong song(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
    TSmfImport reader(song, options, nullptr);
    EXPECT_TRUE(reader.ImportFile(path).Ok()) << name;
    std::string text;
    for (const TKeyAtBar &k : FindKeys(song, PitchedNotesOf(song)))
        text += (text.empty() ? "" : " ") + std::string("bar ") + std::to_string(k.Bar) + ": " + std::to_string(k.Key);
    return text;
}

}  // namespace

TEST(RealKeys, KnownPiecesGetTheirKeys)
{
    // Key numbers: 0 C, 2 D flat, 6 F (or D minor), 9 G.
    struct Case {
        const char *File, *Piece, *Keys;
    };
    const Case cases[] = {
        {"bach_846.mid", "Prelude in C major", "bar 1: 0"},
        {"clair_de_lune.mid", "D flat major", "bar 1: 2"},
        {"doctor_gradus.mid", "C major, D flat major from bar 37, C again from bar 45", "bar 1: 0 bar 33: 2 bar 45: 0"},
        {"chamber_septet.mid", "D minor, then F major: one flat throughout", "bar 1: 6"},
        {"popsong.kar", "G major", "bar 1: 9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FoundKeys(c.File), c.Keys) << c.File << " (" << c.Piece << ")";
}
