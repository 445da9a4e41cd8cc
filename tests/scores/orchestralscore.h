// The orchestral file read by the MIDI importer once, each score read back
// from its text form and cut to its first bars, for the relayout tests.
#pragma once

#include "document/files/songfile.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct TOrchestralScore {
    std::unique_ptr<TTapeSong> Song;
    TScoreData *Score = nullptr;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;
};

// The orchestral file imported and its score made once, as the lines of
// the song's text form: reading them again is far cheaper than the import
// and the default arrangement, which each score would otherwise repeat.
inline const std::vector<std::string> &OrchestralSongLines()
{
    static const std::vector<std::string> lines = [] {
        const std::string path = std::string(SONAVIA_TEST_DATA) + "/concerto_for_orchestra_1.mid";
        TTapeSong song(path);
        TSmfImport reader(song, TSmfImportOptions{}, nullptr);
        if (!reader.ImportFile(path).Ok())
            throw std::runtime_error("cannot read the orchestral file");
        song.EnsureScoreData();
        std::vector<std::string> text;
        WriteText(song, text);
        return text;
    }();
    return lines;
}

// The first `bars` bars on paper of half the height and the width divided by
// widthDivisor (smaller paper: fewer bars on a line, fewer lines on a page).
// Without layOut no pages yet.
inline std::unique_ptr<TOrchestralScore> OrchestralScore(int32_t bars, TScorePages::TFill fill, int widthDivisor,
                                                         bool layOut = true)
{
    auto s = std::make_unique<TOrchestralScore>();
    s->Song = std::make_unique<TTapeSong>("concerto_for_orchestra_1.mid");
    ReadSongTextLines(*s->Song, OrchestralSongLines(), s->Song->SongName);
    s->Song->EnsureScoreData();
    if (!(s->Score = s->Song->GetScoreData(0)))
        throw std::runtime_error("the orchestral song has no score");
    // The staves' page offsets in force, as the score view puts them when it
    // opens a song: the layout is then the imported song's.
    s->Score->PrintSection->ApplyTrackOffsets(true);
    s->Score->FieldList->SetSingleRange(0, bars);
    s->Score->PWith /= widthDivisor;
    s->Score->PHeight /= 2;
    if (layOut)
        s->Pages = std::make_unique<TScorePages>(*s->Song, *s->Score, 96, s->Measure, nullptr, fill);
    return s;
}
