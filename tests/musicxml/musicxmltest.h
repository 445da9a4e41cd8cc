#pragma once
// Scores for the MusicXML tests written in a few lines, and what a test
// reads back from the song they become.
#include "document/musicxml/musicxmlimport.h"

#include <string>
#include <vector>

class TTapeSong;
class TPart;

// A timewise score of the given body (identification, measures), with the
// XML declaration and the document type.
std::string TimewiseScore(const std::string &body);
// A measure holding one part.
std::string Measure(int number, const std::string &part, const std::string &id = "P1");
// A note element: "C4" (step, octave; "Bb4", "F#4" with an alteration), a
// duration (none below 0) and "<chord/>" or other extra children before the pitch.
std::string Note(const std::string &pitch, int duration, const std::string &extra = "");
std::string Rest(int duration);
std::string Divisions(int divisions);

TMusicXmlImport ReadScore(const std::string &xml, const TMusicXmlProgress &progress = {});

// The part receiving the notes (track 7's part at tick 0).
TPart *MelodyPart(TTapeSong &song);
// Every note of that part as "start-end:key", in order of start and key.
std::vector<std::string> NoteList(TTapeSong &song);
// The karaoke texts as "tick:text".
std::vector<std::string> KaraokeTexts(const TTapeSong &song);
// The song's text form, one line each ending in "\n".
std::string TextDump(TTapeSong &song);
bool HasIssue(const TMusicXmlImport &import, TMusicXmlIssue issue);
std::string FileBytes(const std::string &path);
