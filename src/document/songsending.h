#pragma once
// What the song as a whole sends through the MIDI engine.
class TInstrLib;
class TTapeSong;

// The song's solo: the track plays alone and the sounding notes of every
// other track end on its device.
void SoloTrack(TTapeSong &song, int trackNr);
// Every used track whose instrument resolves to a melodic or drum family
// selects it on its channel.
void SendAllPatches(const TTapeSong &song, const TInstrLib &library);
