#pragma once
// A song read by an import once per program, copied for each caller: read
// again from its text form, with what that form leaves out as the import
// left it (the staves' offsets of the first arrangement in force, the working
// score, the file mark). The copy saves the same text and bytes and lays out
// the same pages as the import's own song, at a fraction of the import's cost.
#include "document/files/songfile.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/globals.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "song/document/startglobals.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// key names the import (the file and how it is imported); path is the
// song's name. The import reads the settings and the note maps: under others
// than the first call's (a test's own), it runs afresh and its song is given.
inline std::unique_ptr<TTapeSong> CopyOfImport(const std::string &key, const std::string &path,
                                               const std::function<std::unique_ptr<TTapeSong>()> &import)
{
    static const TConfigFile *settings = SettingsFile.get();
    static const TNotenMapList *maps = NoteMapLibrary.get();
    if (SettingsFile.get() != settings || NoteMapLibrary.get() != maps)
        return import();
    struct TImported {
        std::vector<std::string> Lines;
        bool FromMidiFile = false, WorkScore = false;
    };
    static std::map<std::string, TImported> imported;
    auto found = imported.find(key);
    if (found == imported.end()) {
        auto song = import();
        if (!song)
            return nullptr;
        TImported i{{}, song->FromMidiFile, song->WorkScore != nullptr};
        WriteText(*song, i.Lines);
        found = imported.emplace(key, std::move(i)).first;
    }
    const TImported &i = found->second;
    auto song = std::make_unique<TTapeSong>(path);
    ReadSongTextLines(*song, i.Lines, path);
    if (song->ArrangeList.Count() > 0)
        if (TScoreData *score = song->GetScoreData(0))
            score->PrintSection->ApplyTrackOffsets(true);
    song->FromMidiFile = i.FromMidiFile;
    if (i.WorkScore)
        BuildScoreData(*song, true, TSongScoreDefaults::FromPrintInfos(DefaultPrintInfos));
    return song;
}
