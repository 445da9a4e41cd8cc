#pragma once
// What the event list tests share: a small song holding every kind of row
// the list makes, and a short readable description of a row.
#include "document/song.h"
#include "sequencer/eventlist/eventrows.h"

#include <memory>
#include <string>
#include <vector>

namespace evtest {

// 96 ticks per quarter, 4/4. Track 1 (channel 1) has part A over bars 2-4
// (384..1535), track 2 part B over bars 3-4 (768..1535); both selected.
// Part A, part-relative: touching notes of key 60 with the note-off stored
// first at 96 and of key 62 with the note-on first; key 64 on at 200 and
// 250, off at 300; key 65 on 280, off 305 and a second off at 310; a lone
// off of key 66 at 320; key 67 ended by a note-on of velocity 0; key 70 at
// 48 under controllers 7 = 100 and 10 = 64 (stored by falling number); bank
// selects 0 = 1 at 96, 32 = 2 at 98 before program 5 at 100; bends 00 40 at
// 400 and 7F 7F at 410; key pressure at 420, channel pressure at 430;
// system exclusive messages of 15 and 16 bytes at 440 and 450; a track
// name at 0. Part B: a note of key 48 at 0. The song: tempo 120 at 0 and
// 100 at 432 (with its exact value), a key change at bar 3, chord "C@g1" and lyric "la" at 432, a
// chord at bar 10 (outside the parts), markers of 30 and 31 bytes at 500
// and 600, a song system exclusive message at 700, a tempo at bar 30.
std::unique_ptr<TTapeSong> EventSong();
TPart &PartA(TTapeSong &song);
TPart &PartB(TTapeSong &song);
// Only the part stays selected (nullptr: none).
void SelectOnly(TTapeSong &song, int track, TPart *part);

// "kind tick what", e.g. "0 384 note 60 vel 80 len 96 t1".
std::string Describe(const TEditObj &row);
std::vector<std::string> Describe(const std::vector<TEditObj> &rows, int32_t from, int32_t to);

}  // namespace evtest
