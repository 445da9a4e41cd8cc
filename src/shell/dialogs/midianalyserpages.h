#pragma once
// What the MIDI analyser's pages after the first list: one line per track,
// event or kind of event of the song, each as a label and a value parted by
// a broken bar ('\xA6'), a remark after "/$" drawn in red.
#include <string>
#include <vector>

class TTapeSong;

// The pages after the general data, by the analyser's category (1 tracks and
// channels .. 10 meta events); a single line saying so when the song has
// nothing of the kind.
std::vector<std::string> MidiAnalyserPageLines(const TTapeSong &song, int category);
