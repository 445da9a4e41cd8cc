#include "document/files/openanyfile.h"

#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/musicxml/musicxmlimport.h"
#include "document/song.h"
#include "foundation/filetypes.h"
#include "foundation/stream.h"

#include <unistd.h>

#include <exception>

namespace {

bool HasMidiHeader(const std::string &path)
{
    uint8_t format = 0;
    int64_t length = 0;
    uint16_t tracks = 0, division = 0;
    return ProbeMidiFile(path, format, length, tracks, division);
}

// What follows the last point of the file's name, in small letters; empty without one.
std::string SuffixOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const size_t point = path.rfind('.');
    if (point == std::string::npos || (slash != std::string::npos && point < slash))
        return {};
    std::string suffix = path.substr(point + 1);
    for (char &c : suffix)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return suffix;
}

bool HasMidiName(const std::string &path)
{
    const std::string suffix = SuffixOf(path);
    return suffix == "mid" || suffix == "midi" || suffix == "kar" || suffix == "rmi";
}

bool HasMusicXmlName(const std::string &path)
{
    const std::string suffix = SuffixOf(path);
    return suffix == "xml" || suffix == "musicxml";
}

void OpenMidi(const std::string &path, TOpenedFile &opened)
{
    // As the program imports it: karaoke texts of a karaoke file's text
    // events, information lyrics dropped, the working score built.
    auto song = std::make_unique<TTapeSong>(path);
    TSmfImportOptions options;
    options.Read.KaraokeFile = FileTypeOfName(path) == ftKaraoke;
    TSmfImport reader(*song, options, nullptr);
    const TSmfReadResult result = reader.ImportFile(path);
    for (const TSmfMessage &message : result.Messages)
        opened.Messages.push_back(message.Text);
    if (result.Ok())
        opened.Song = std::move(song);
    else
        opened.Error = path + ": the MIDI file cannot be read";
}

bool RefusesScore(TMusicXmlIssue issue)
{
    return issue == TMusicXmlIssue::NotFound || issue == TMusicXmlIssue::NotMusicXml ||
           issue == TMusicXmlIssue::XmlError;
}

} // namespace

__attribute__((weak)) bool IsMusicXmlContent(const std::string &path)
{
    std::string description;
    return ProbeMusicXMLFile(path, description);
}

__attribute__((weak)) void OpenMusicXml(const std::string &path, TOpenedFile &opened)
{
    TMusicXmlImport result = ImportMusicXML(path);
    // A refused score is one error, with the reader's reason (and where the
    // XML is damaged) after the path; the other messages stay listed.
    std::string reason;
    for (const TMusicXmlMessage &message : result.Messages) {
        if (!result.Ok && reason.empty() && RefusesScore(message.Issue))
            reason = message.Text;
        else
            opened.Messages.push_back(message.Text);
    }
    if (result.Ok)
        opened.Song = std::move(result.Song);
    else
        opened.Error = path + ": " + (reason.empty() ? "the MusicXML file cannot be read" : reason);
}

TOpenedFile OpenAnyFile(const std::string &path)
{
    TOpenedFile opened;
    try {
        // What is no regular file or cannot be read is named as such before
        // any reader looks at it; each reader then applies its own size limit.
        int64_t size = 0;
        ::close(OpenRegularFile(path, AnyFileSize, size));
        if (OpenSongFile(path, opened.Song, false, &opened.Messages)) {
            opened.Kind = FileTypeOfName(path) == ftTemplate ? TOpenedKind::Template : TOpenedKind::Song;
            return opened;
        }
        // By the content, then by the name, so that a damaged file reaches
        // its reader and the reader's messages.
        const bool midiHeader = HasMidiHeader(path);
        if (IsMusicXmlContent(path) || (!midiHeader && HasMusicXmlName(path))) {
            opened.Kind = TOpenedKind::MusicXml;
            OpenMusicXml(path, opened);
        } else if (midiHeader || HasMidiName(path)) {
            opened.Kind = TOpenedKind::Midi;
            OpenMidi(path, opened);
        } else {
            opened.Error = path + ": not a song, MIDI or MusicXML file";
        }
    } catch (const std::exception &e) {
        opened.Song.reset();
        opened.Error = e.what();
    }
    // Saving an imported song asks for a name; it holds no more than its
    // file, so closing it unchanged asks nothing.
    if (opened.Song && (opened.Kind == TOpenedKind::Midi || opened.Kind == TOpenedKind::MusicXml))
        opened.Song->Untitled = true;
    // The song opened is the one worked on: its resolution becomes the
    // program's (the readers leave the program's alone).
    if (opened.Song)
        opened.Song->MakeResolutionCurrent();
    return opened;
}
