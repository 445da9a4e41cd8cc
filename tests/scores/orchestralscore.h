// The orchestral file read by the MIDI importer, its score cut to its first
// bars, for the relayout tests.
#pragma once

#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <memory>
#include <stdexcept>
#include <string>

struct TOrchestralScore {
    std::unique_ptr<TTapeSong> Song;
    TScoreData *Score = nullptr;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;
};

// The first `bars` bars on paper of half the height and the width divided by
// widthDivisor (smaller paper: fewer bars on a line, fewer lines on a page).
// Without layOut no pages yet.
inline std::unique_ptr<TOrchestralScore> OrchestralScore(int32_t bars, TScorePages::TFill fill, int widthDivisor,
                                                         bool layOut = true)
{
    const std::string path = std::string(SONAVIA_TEST_DATA) + "/concerto_for_orchestra_1.mid";
    auto s = std::make_unique<TOrchestralScore>();
    s->Song = std::make_unique<TTapeSong>(path);
    TSmfImport reader(*s->Song, TSmfImportOptions{}, nullptr);
    if (!reader.ImportFile(path).Ok() || !(s->Score = s->Song->GetScoreData(0)))
        throw std::runtime_error("cannot read the orchestral file");
    s->Score->FieldList->SetSingleRange(0, bars);
    s->Score->PWith /= widthDivisor;
    s->Score->PHeight /= 2;
    if (layOut)
        s->Pages = std::make_unique<TScorePages>(*s->Song, *s->Score, 96, s->Measure, nullptr, fill);
    return s;
}
