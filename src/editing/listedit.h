#pragma once
// What a list edit does with its entry: the type the list operations take
// (the tempo, key, chord, karaoke and meta lists of the song, a part's notes,
// channel messages, system exclusive and meta messages and lyrics, the tempo
// items of the tape view, the bars of the band song).
enum TListEdit : int {
    leInsert = 1,
    leDelete = 2,
    leChange = 3,
    leMove = 4,
};
