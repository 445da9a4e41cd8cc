#pragma once
// The 16-bit tags with which every binary record begins; readers of mixed
// lists choose the item class by them.
#include <cstdint>

enum RecordTag : uint16_t {
    rtMidiMsg = 202,
    rtMidiCounter = 205,
    rtStrCounter = 206,
    rtSysexCounter = 208,
    rtMetaStrCounter = 209,
    rtInstrument = 210,
    rtController = 211,
    rtSysex = 212,
    rtInstrFamily = 213,
    rtOutDevice = 214,
    rtInDevice = 215,
    rtInstrLib = 216,
    rtExtendetInfo = 219,
    rtStyleObject = 250,
    rtPart = 251,
    rtPattern = 252,
    rtTapeSong = 253,        // song body
    rtTrackHeader = 254,
    rtTaktArtFeld = 255,
    rtStyleInstr = 256,
    rtGraficCharCounter = 257,
    rtPrintTrackObject = 258,
    rtPrintFieldObject = 259,
    rtScoreData = 260,
    rtRegisterObject = 261,
    rtTonartObj = 263,
    rtBandSong = 270,        // readers skip the band records' tags
    rtBandBar = 271,
    rtFileHeader = 400,      // leading word of TFileHeader
    rtMainAttribut = 420,    // attribute kinds 0, 3, 14 and the reader's default
    rtNotenAttribut = 421,
    rtTextAttribut = 422,
    rtAttributKind1 = 423,   // attribute of kind 1
    rtNotenArtikulationAttribut = 424,
    rtBogenAttribut = 425,
    rtGraficSymbolAttribut = 426,
    rtChordAttribut = 427,
    rtLineInfoObject = 440,
    rtSingleLineInfoObject = 441,
    rtPageObject = 450,
    rtNotenMap = 480,
    rtMapValue = 481,
};
