// Accompaniment from the first start: the program started through its own
// start-up in a fresh home opens a band song into the band panel, and every
// shipped style in turn generates it in A-B-A as one undo step, each
// instrument's notes in its track, on its channel, inside the song; the
// song saved in the text and the binary form and read back keeps those
// tracks as they were.
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "controls/edits/combobox.h"
#include "document/files/bandsongfiles.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "document/songchange.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "shell/main/mainwindow.h"
#include "shell/main/runprogram.h"
#include "shell/song/songform.h"
#include "shell/song/songview.h"
#include "sequencer/tapepanel.h"
#include "shell/song/tapeview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "stylemodel/bandfixture.h"
#include "styles/model/bandgenerator.h"
#include "styles/windows/bandform.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bandfixture::BandBarSpec;

// A song of 32 band bars: an intro bar, section A of 15 bars, section B of
// 16 ending on the end mark, one or two chords a bar.
std::vector<BandBarSpec> ThirtyTwoBars()
{
    const char *progression[][2] = {{"C", ""}, {"Am", ""}, {"F", "G"}, {"G7", ""},
                                    {"Em", "A7"}, {"Dm7", ""}, {"G7", ""}, {"C", "C7"}};
    std::vector<BandBarSpec> bars;
    for (int i = 0; i < 32; ++i) {
        BandBarSpec bar;
        bar.Marks = i == 0 ? "I" : i == 1 || i == 16 ? "S" : i == 31 ? "F" : "";
        bar.Chords[0] = progression[i % 8][0];
        bar.Chords[2] = progression[i % 8][1];
        bars.push_back(bar);
    }
    return bars;
}

// Every generated track as the song files must keep it: name, channel,
// sound and each note-on of its parts at its absolute tick.
std::vector<std::string> TrackDump(const TTapeSong &song, int firstTrack, int count)
{
    std::vector<std::string> dump;
    for (int t = firstTrack; t < firstTrack + count; ++t) {
        const TTrackHeader &track = *song.Track(t);
        dump.push_back(std::to_string(t) + " " + track.TrackName + " channel " + std::to_string(track.MidiChannel) +
                       " " + track.InstrDef->FamilyName + "/" + track.InstrDef->InstrName);
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            for (const TMidiCounter *counter : *part.Notes)
                for (int m = 0; m < counter->Msgs.Count(); ++m) {
                    const TMidiMsg &msg = *counter->Msgs.Msg(m);
                    if (msg.EffectiveStatus() == 0x90 && msg.Data2 > 0)
                        dump.push_back(std::to_string(part.PartStart + counter->Tick) + " " +
                                       std::to_string(msg.Data1) + "/" + std::to_string(msg.Data2));
                }
        }
    }
    return dump;
}

class FreshHome {
public:
    FreshHome()
    {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR"})
            saved_[name] = qgetenv(name);
        const QString home = dir_.path();
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
        qunsetenv("XDG_DOCUMENTS_DIR");
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~FreshHome()
    {
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name.c_str()) : qputenv(name.c_str(), value);
    }
    std::string Path(const char *name) const { return FromQString(dir_.path()) + "/" + name; }

private:
    QTemporaryDir dir_;
    std::map<std::string, QByteArray> saved_;
};

// The panel's folders and styles in the order the list shows them.
void EachShippedStyle(TBandForm &panel, const std::function<void(const std::string &)> &generate)
{
    for (int folder = 0; folder < int(panel.StyleDirCombo->Items().size()); ++folder) {
        panel.StyleDirCombo->SetItemIndex(folder);
        panel.StyleDirComboChange();
        for (int row = 0; row < panel.StyleList->count(); ++row) {
            panel.StyleListClick(row);
            generate(FromQString(panel.StyleList->item(row)->text()));
        }
    }
}

void GenerateWithEveryStyle(TVanto &window, const std::string &bandFile, const std::string &folder)
{
    TTapeSong made("made");
    bandfixture::MakeBandSong(made, ThirtyTwoBars());
    SaveBandSongFile(bandFile, *made.BandSong);
    ASSERT_TRUE(window.OpenFile(bandFile));
    auto *form = dynamic_cast<TSongForm *>(window.SongWindow());
    ASSERT_NE(form, nullptr);
    TTapeSong &song = *TProgramSession::Current()->OwnSong(form->Song());
    auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_TRUE(tape && tape->LowerPanel());
    auto *panel = qobject_cast<TBandForm *>(tape->LowerPanel()->Widget());
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->DoABAButton, Qt::LeftButton);

    std::vector<std::string> generated;
    EachShippedStyle(*panel, [&](const std::string &name) {
        SCOPED_TRACE(name);
        const TStyleObject *style = window.Session().CurrentStyle().get();
        ASSERT_TRUE(style);
        ASSERT_EQ(style->Name, name) << "the style chosen in the list is loaded";
        const int steps = song.UndoStore.UndoList().Count();
        int reports = 0;
        auto subscription = song.Changes.Subscribe([&](const TSongChange &) { ++reports; });
        {
            // A style of another meter asks whether the song takes it: yes.
            TBoxAnswers yes({1, 1});
            QTest::mouseClick(panel->GenerierenButton, Qt::LeftButton);
            QApplication::processEvents();
        }
        EXPECT_EQ(reports, 1) << "one edit";
        ASSERT_EQ(song.UndoStore.UndoList().Count(), std::min(steps + 1, song.UndoStore.MaxDepth()))
            << "one undo step";
        // Intro, then three passes of the two sections.
        const int32_t end = song.TaktArtList.BarToTick(1 + 3 * 31 + 1);
        const int instruments = int(style->Instruments.size());
        for (int i = 0; i < instruments; ++i) {
            const TTrackHeader &track = *song.Track(FirstAccompanimentTrack + i);
            SCOPED_TRACE(track.TrackName);
            EXPECT_EQ(track.TrackName, style->Instruments[size_t(i)]->Name);
            EXPECT_EQ(track.MidiChannel, style->Instruments[size_t(i)]->Channel) << "the style's channel";
            int notes = 0;
            for (int p = 0; p < track.Parts->Count(); ++p) {
                const TPart &part = *track.Parts->Part(p);
                for (const TMidiCounter *counter : *part.Notes) {
                    EXPECT_GE(counter->Tick, 0);
                    EXPECT_LT(part.PartStart + counter->Tick, end) << "a note after the song's end";
                    notes += counter->Msgs.Count();
                }
            }
            EXPECT_GT(notes, 0) << "no notes";
        }
        EXPECT_TRUE(song.Track(1)->Parts->Count() == 0) << "the record track stays free";

        // Both song forms keep every generated track.
        const std::vector<std::string> tracks = TrackDump(song, FirstAccompanimentTrack, instruments);
        const std::string text = folder + "generated.tsn", binary = folder + "generated-binary.tsn";
        SaveSongText(text, song, 0);
        SaveSongBinary(binary, song);
        for (const std::string &path : {text, binary}) {
            SCOPED_TRACE(path);
            std::unique_ptr<TTapeSong> read;
            ASSERT_TRUE(OpenSongFile(path, read, false));
            EXPECT_EQ(TrackDump(*read, FirstAccompanimentTrack, instruments), tracks);
        }
        generated.push_back(name);
    });
    // Every style of the shipped list was generated.
    std::vector<std::string> listed;
    for (const TStyleDir &dir : *window.Session().StyleDirList())
        for (const TStyleFile &file : dir.Files)
            listed.push_back(file.Name);
    EXPECT_EQ(generated, listed);
    EXPECT_FALSE(generated.empty());
}

} // namespace

TEST(BandFreshHome, EachShippedStyleGeneratesABandSongThatBothSongFormsKeep)
{
    FreshHome home;
    TVanto::OfferFirstStartPage = false;
    static char name[] = "sonavia";
    char *argv[] = {name, nullptr};
    bool ran = false;
    // Closing asks whether the generated song is saved: no.
    std::unique_ptr<TBoxAnswers> closing;
    TRunHooks hooks;
    hooks.WindowShown = [&](TVanto &window) {
        window.resize(1400, 900);
        window.OnReady = [&] {
            if (ran)
                return;
            ran = true;
            GenerateWithEveryStyle(window, home.Path("thirtytwo.bsn"), DataFolder);
            closing = std::make_unique<TBoxAnswers>(std::vector<int>{7, 7, 7});
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        };
    };
    EXPECT_EQ(RunProgram(1, argv, hooks), 0);
    EXPECT_TRUE(ran) << "the window became ready";
}
