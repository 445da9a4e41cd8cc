// Track 1, the record track, through both song forms: empty, it comes back
// as the record track whatever it was called; holding parts (an earlier
// accompaniment generated into it, an import's notes), it comes back as it
// was saved.
#include "songfiles/fixturesong.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/instrdef.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Name, channel, sound and every event of a track, as one line each.
std::vector<std::string> TrackContents(const TTrackHeader &track)
{
    std::vector<std::string> lines = {track.TrackName + " channel " + std::to_string(track.MidiChannel) + " " +
                                      track.InstrDef->DeviceName + "/" + track.InstrDef->FamilyName + "/" +
                                      track.InstrDef->InstrName};
    for (int p = 0; p < track.Parts->Count(); ++p) {
        const TPart &part = *track.Parts->Part(p);
        lines.push_back("part " + part.PartName + " " + std::to_string(part.PartStart) + ".." +
                        std::to_string(part.PartEnd));
        for (const TMidiCounter *counter : *part.Notes)
            for (int m = 0; m < counter->Msgs.Count(); ++m) {
                const TMidiMsg &msg = *counter->Msgs.Msg(m);
                lines.push_back(std::to_string(counter->Tick) + " " + std::to_string(msg.EffectiveStatus()) + " " +
                                std::to_string(msg.Data1) + " " + std::to_string(msg.Data2));
            }
    }
    return lines;
}

} // namespace

TEST(RecordTrack, ATrackOneWithPartsComesBackFromBothFormsAsItWasSaved)
{
    struct Form {
        const char *Name;
        std::function<void(const std::string &, TTapeSong &)> Save;
    };
    const Form forms[] = {
        {"text", [](const std::string &path, TTapeSong &song) { SaveSongText(path, song, 0); }},
        {"binary", [](const std::string &path, TTapeSong &song) { SaveSongBinary(path, song); }},
    };
    TTestFolder folder;
    for (const Form &form : forms) {
        SCOPED_TRACE(form.Name);
        const std::string path = folder.Path(std::string("drums-") + form.Name + ".tsn");
        auto song = BuildFixtureSong(path);
        // Drums in track 1, as a generation of an earlier version left them.
        TTrackHeader &drums = *song->Track(1);
        const TInstrDef kit("General Midi", "GM Drumset", "Bass Drum 1");
        drums.Setup("Drums", 1, 9, 0, 100, 0, &kit, true);
        drums.Parts->ClearItems();
        auto part = std::make_unique<TPart>("A First", 0, 383, NormalPart, 1, 1, 0);
        for (int32_t beat = 0; beat < 4; ++beat) {
            part->Notes->AddMsg(beat * 96, 0x90, beat % 2 ? 38 : 36, 100, 0, nullptr);
            part->Notes->AddMsg(beat * 96 + 6, 0x80, beat % 2 ? 38 : 36, 0, 0, nullptr);
        }
        drums.Parts->Add(std::move(part));
        const std::vector<std::string> saved = TrackContents(drums);
        form.Save(path, *song);
        std::unique_ptr<TTapeSong> read;
        ASSERT_TRUE(OpenSongFile(path, read, false));
        EXPECT_EQ(TrackContents(*read->Track(1)), saved);

        // Emptied, the track is the record track again.
        const std::string empty = folder.Path(std::string("empty-") + form.Name + ".tsn");
        read->Track(1)->Parts->ClearItems();
        form.Save(empty, *read);
        ASSERT_TRUE(OpenSongFile(empty, read, false));
        EXPECT_EQ(read->Track(1)->TrackName, "RECORD");
        EXPECT_EQ(read->Track(1)->MidiChannel, 0);
    }
}
