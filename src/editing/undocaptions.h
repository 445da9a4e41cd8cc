#pragma once
// The text ids of the undo steps the windows open (TSongEdit), named by the
// step: the caption the undo and redo menu shows for it.
#include <cstdint>

enum TUndoCaption : int32_t {
    ucChangeChord = 13222,          // chord texts given another attribute
    ucInsertText = 13223,           // a chord, lyric or karaoke text typed into the score
    ucChangeText = 13225,           // karaoke texts changed (attribute, pressure-change flag)
    ucDeletePageObjects = 13251,    // marked page objects deleted, moved or copied
    ucControllerChange = 13295,     // a volume or controller of a track set in the mixer
    ucEditScore = 13303,            // a score entry changed in place, repeats filled, items copied by drag
    ucEditMarkedItems = 13304,      // marked score items moved by drag
    ucResizeSymbol = 13305,         // the marked symbol resized by a frame handle
    ucDeleteBarSettings = 13306,    // the bar-settings symbol of a bar deleted
    ucEditNotes = 13310,            // notes inserted or ended in the score
    ucDeleteNotes = 13313,          // marked score items deleted
    ucInsertControllers = 13340,    // a bank select inserted before a program change
    ucChangeBandChord = 13361,      // a chord of a band bar typed
    ucSetBandBarMark = 13364,       // a mark of a band bar set
    ucClearBandBarMark = 13365,     // a mark of a band bar cleared
    ucStaffSettings = 13400,        // a staff's settings changed
    ucPasteNotes = 15765,           // the note clip pasted into a bar
};
