/*
 * Holds the General MIDI lists as constant arrays and hands out views of them. The default device
 * is written by walking the lists in order, and LoadModuleString turns a string id into a position
 * in one of them. Position therefore carries meaning: it is the program number, it decides which
 * family a program falls in, and it gives a family its picture number. Reordering or inserting
 * entries changes the device and the numbered strings together.
 */
#include "platform/resources/gmtables.h"

namespace {

// The first name is spelt as the rest of the program looks it up.
constexpr std::array<const char *, 128> programs = {
    "acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

// A family names no programs, it only claims the next count of them, so order and counts must fit
// the program list. Strings comes after five families of 8 and so owns programs 40 (Violin) to 47
// (Timpani). The counts add up to 16 * 8 = 128; a larger sum would make the device writer index
// past the last program name.
constexpr std::array<GMFamily, 16> families = {{
    {"Piano", 8}, {"Chromatic Percussion", 8}, {"Organ", 8}, {"Guitar", 8},
    {"Bass", 8}, {"Strings", 8}, {"Ensemble", 8}, {"Brass", 8},
    {"Reed", 8}, {"Pipe", 8}, {"Synth Lead", 8}, {"Synth Pad", 8},
    {"Synth Effects", 8}, {"Ethnic", 8}, {"Percussive", 8}, {"Sound Effects", 8},
}};

// The General MIDI drum map (keys 35 to 81) and the shaker of its second level.
constexpr std::array<GMDrumSound, 48> drums = {{
    {35, "Acoustic Bass Drum"}, {36, "Bass Drum 1"}, {37, "Side Stick"}, {38, "Acoustic Snare"},
    {39, "Hand Clap"}, {40, "Electric Snare"}, {41, "Low Floor Tom"}, {42, "Closed Hi-Hat"},
    {43, "High Floor Tom"}, {44, "Pedal Hi-Hat"}, {45, "Low Tom"}, {46, "Open Hi-Hat"},
    {47, "Low-Mid Tom"}, {48, "Hi-Mid Tom"}, {49, "Crash Cymbal 1"}, {50, "High Tom"},
    {51, "Ride Cymbal 1"}, {52, "Chinese Cymbal"}, {53, "Ride Bell"}, {54, "Tambourine"},
    {55, "Splash Cymbal"}, {56, "Cowbell"}, {57, "Crash Cymbal 2"}, {58, "Vibraslap"},
    {59, "Ride Cymbal 2"}, {60, "Hi Bongo"}, {61, "Low Bongo"}, {62, "Mute Hi Conga"},
    {63, "Open Hi Conga"}, {64, "Low Conga"}, {65, "High Timbale"}, {66, "Low Timbale"},
    {67, "High Agogo"}, {68, "Low Agogo"}, {69, "Cabasa"}, {70, "Maracas"},
    {71, "Short Whistle"}, {72, "Long Whistle"}, {73, "Short Guiro"}, {74, "Long Guiro"},
    {75, "Claves"}, {76, "Hi Wood Block"}, {77, "Low Wood Block"}, {78, "Mute Cuica"},
    {79, "Open Cuica"}, {80, "Mute Triangle"}, {81, "Open Triangle"}, {82, "Shaker"},
}};

// The names of the five controllers every device gets are those the rest of
// the program looks up ("Bank Select", "Volume", "PanPot", "Reverb Depth",
// "Chorus Depth").
constexpr std::array<GMController, 16> controllers = {{
    {0, "Bank Select", GMControllerRange::MsbLsb},
    {1, "Modulation", GMControllerRange::Values128},
    {2, "Breath Controller", GMControllerRange::Values128},
    {4, "Foot Controller", GMControllerRange::Values128},
    {5, "Portamento Time", GMControllerRange::Values128},
    {6, "Data Entry", GMControllerRange::Values128},
    {7, "Volume", GMControllerRange::Values128},
    {8, "Balance", GMControllerRange::PlusMinus64},
    {10, "PanPot", GMControllerRange::PlusMinus64},
    {11, "Expression", GMControllerRange::Values128},
    {64, "Sustain", GMControllerRange::OnOff},
    {65, "Portamento", GMControllerRange::OnOff},
    {66, "Sostenuto", GMControllerRange::OnOff},
    {67, "Soft Pedal", GMControllerRange::OnOff},
    {91, "Reverb Depth", GMControllerRange::Values128},
    {93, "Chorus Depth", GMControllerRange::Values128},
}};

// The text is used as it stands in the numbered string and is also parsed into bytes for the
// default device. The parser reads two digits at every third character, so exactly one blank must
// separate the bytes.
constexpr GMSysexDefinition gmReset = {"GM Reset", "F0 7E 7F 09 01 F7"};

} // namespace

// The views point into arrays that live as long as the program, so nothing is copied and callers
// may keep them. Here the index is the program number: entry 40 is Violin.
std::span<const char *const> GMPrograms() { return programs; }
std::span<const GMFamily> GMFamilies() { return families; }
// The index is not the key: entry 0 has key 35. Callers that need the MIDI key must read the key
// field.
std::span<const GMDrumSound> GMDrumSounds() { return drums; }
// The numbers have gaps, so index and controller number part ways after the first entries: index 3
// is controller 4 and index 8 is controller 10, PanPot.
std::span<const GMController> GMControllers() { return controllers; }
const GMSysexDefinition &GMResetSysex() { return gmReset; }
