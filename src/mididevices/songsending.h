#pragma once
// What the song as a whole sends through the MIDI engine. The song document
// itself sends nothing: it changes the song, and these functions send.
class TInstrLib;
class TTapeSong;

// The song's solo: the track plays alone and the sounding notes of every
// other track end on its device.
void SoloTrack(TTapeSong &song, int trackNr);
// Every used track whose instrument resolves to a melodic or drum family
// selects it on its channel.
void SendAllPatches(const TTapeSong &song, const TInstrLib &library);
// Every used track's volume (CurVolume) on its device's "Volume"
// controller: a song made from a template sends what the template set.
void SendVolumes(const TTapeSong &song, const TInstrLib &library);
