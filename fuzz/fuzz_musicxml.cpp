// Feeds the MusicXML import. Whatever the bytes, the import hands out a song
// and says why when it did not read a score; the probe agrees with it about
// what is a timewise score; and the song's text form reads back, the
// second time into the same text form (the first reading fills in what a
// song built in memory leaves to the file reader, such as the time map's
// end ticks).
#include "document/files/songfile.h"
#include "document/musicxml/musicxmlimport.h"
#include "document/song.h"

#include <cstdint>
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

std::vector<std::string> TextForm(TTapeSong &song)
{
    std::vector<std::string> lines;
    WriteText(song, lines);
    return lines;
}

std::vector<std::string> ReadBack(const std::vector<std::string> &lines, const std::string &name)
{
    TTapeSong song(name);
    ReadSongTextLines(song, lines, name);
    return TextForm(song);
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
    const std::vector<std::string> once = ReadBack(TextForm(*read.Song), name);
    if (ReadBack(once, name) != once)
        abort();
    return 0;
}
