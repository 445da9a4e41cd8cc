// Feeds the MusicXML import. Whatever the bytes, the import hands out a song
// and says why when it did not read a score; the probe agrees with it about
// what is a timewise score; and the song makes the full round trip of the
// text form: its text read again gives the same text (what a text save
// checks before it writes).
#include "document/files/songfile.h"
#include "document/musicxml/musicxmlimport.h"
#include "document/song.h"
#include "textform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

bool Refused(const TMusicXmlImport &read)
{
    for (const TMusicXmlMessage &message : read.Messages)
        if (message.Issue == TMusicXmlIssue::NotMusicXml)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    std::string description;
    const bool probed = ProbeMusicXML(bytes, description);
    TMusicXmlImport read = ImportMusicXMLBytes(bytes);
    if (!read.Song || probed == Refused(read) || (!read.Ok && read.Messages.empty()))
        abort();
    const std::string &name = read.Song->SongName;
    const std::vector<std::string> text = TextForm(*read.Song);
    TTapeSong again(name);
    ReadSongTextLines(again, text, name);
    SameText(text, TextForm(again));
    return 0;
}
