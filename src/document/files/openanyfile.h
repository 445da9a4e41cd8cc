#pragma once
// The one entry that opens any file the program reads as a song: a song file
// (text or binary form, also a template), a standard MIDI file (also karaoke
// and RIFF) or a timewise MusicXML score, recognised by its content; a MIDI
// or MusicXML file that is too damaged for that goes to its reader by its
// name, so that the reader says what is wrong.
#include <memory>
#include <string>
#include <vector>

class TTapeSong;

enum class TOpenedKind { None, Song, Template, Midi, MusicXml };

struct TOpenedFile {
    std::unique_ptr<TTapeSong> Song;        // null when nothing could be opened
    TOpenedKind Kind = TOpenedKind::None;   // what the content was taken for
    std::vector<std::string> Messages;      // what the readers skipped (UTF-8)
    std::string Error;                      // why nothing was opened: the path, then why (UTF-8)
};

// Opens the file. A song read from a MIDI file or MusicXML is marked Untitled
// (and Unsaved), so that saving asks for a name and never writes into the
// imported file. The song's resolution becomes the program's. Never throws
// for a file that cannot be read: the error names the file and why.
TOpenedFile OpenAnyFile(const std::string &path);

// The MusicXML reader's share of OpenAnyFile: whether the content is a
// MusicXML score, and reading it into opened. Weak: a program without Qt
// Core (the command-line song tool) defines its own, which hand the file to
// a program with it.
bool IsMusicXmlContent(const std::string &path);
void OpenMusicXml(const std::string &path, TOpenedFile &opened);
