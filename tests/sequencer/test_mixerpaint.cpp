// What the mixer draws: strips in every state (unused, plain, selected,
// boosted, muted, solo, drums, knobs with and without events, a lit
// meter) as a recording of the drawing surface, compared with a golden
// file; the same as pictures at ratio 1 and 2, light and dark.
#include "seqfixture.h"
#include "support/golden.h"

#include "platform/canvas/surfaces.h"
#include "sequencer/mixer/meterpaint.h"
#include "sequencer/mixer/mixerwin.h"
#include "song/document/track.h"
#include "song/partkinds.h"

#include <QAccessible>
#include <QImage>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the code and track of each strip command and drops the flag that comes with them. The
// other callbacks do nothing, so a click in a test changes no track of the song, and the strips
// are painted without an instrument library.
class TMixerPaintOwner : public TMixerOwner {
public:
    const TInstrLib *Library() const override { return nullptr; }
    void MixerTrackCommand(uint8_t code, int track, bool) override { Commands.push_back({code, track}); }
    void MixerSetController(int, int, int) override {}
    void MixerSwitchTrack(uint8_t, int) override {}
    void MixerSetChannel(int, int) override {}
    std::vector<std::pair<int, int>> Commands;
};

// Tracks 1..8 in the states a strip shows; 9 and up unused.
std::unique_ptr<TTapeSong> StripSong()
{
    auto song = seqtest::PlainSong(96, MakeFieldStyle(4, 4));
    // Gives track t a channel, volume and colour of its own, so strips mixed up in a recording
    // show. Track 1 gets channel 0, volume 15 and colour 0x4060B0. From track 6 on the low colour
    // byte carries into the next: 0x90B100. The reference returned lets the caller add the one
    // state that the track stands for.
    const auto used = [&](int t, uint8_t condition) -> TTrackHeader & {
        TTrackHeader &track = *song->Track(t);
        track.Condition = condition;
        track.MidiChannel = uint8_t(t - 1);
        track.CurVolume = uint8_t(t * 15);
        track.FamilyColorNr = int32_t(0x3050A0 + t * 0x101010);
        return track;
    };
    used(1, 0).CtrlStates = {TCtrlState{64, false, true, false}, TCtrlState{40, true, false, false},
                             TCtrlState{}, TCtrlState{}};
    used(2, 0).Selected = true;
    used(3, NTC_BoostTrack);
    used(4, NTC_SoloHide);
    used(5, 0);
    // The solo track is a number held by the song. Track 5 itself keeps condition 0, while track 4
    // carries the condition that solo gives the others.
    song->SoloTrackNr = 5;
    used(6, 0).TrackType = 1;
    used(7, NTC_Hide);
    return song;
}

// The mixer is declared last because it is built from the host and owner and shows the song. It is
// therefore also destroyed first, while all three still exist.
struct TMixerScene {
    explicit TMixerScene(bool dark) : host(dark, QSize(400, 420)), song(StripSong()), mixer(&host, owner)
    {
        mixer.SetSong(song.get());
        mixer.SetMixerBounds(0, 0, 400, 400);
        mixer.ShowLevel(1, 100);
        mixer.ShowLevel(4, 60);
        mixer.show();
    }
    seqtest::THost host;
    TMixerPaintOwner owner;
    std::unique_ptr<TTapeSong> song;
    TMixerWin mixer;
};

}  // namespace

TEST(MixerPaint, VerticalMeterSegmentsRoundHalfToEven)
{
    // 3 and 4 lie on either side of the first segment's threshold. 127 and 200 both give 17 and -5
    // gives 0, so levels out of range are held at the ends.
    const std::pair<int, int> cases[] = {{0, 0}, {3, 0}, {4, 1}, {100, 13}, {127, 17}, {200, 17}, {-5, 0}};
    for (const auto &[level, segment] : cases)
        EXPECT_EQ(VertMeterSegment(level), segment) << level;
}

TEST(MixerPaint, StripsInEveryStateAsRecorded)
{
    TMixerScene scene(false);
    TRecording_Canvas canvas;
    scene.mixer.PaintAll(canvas);
    EXPECT_EQ(scene.mixer.SelectedTrack(), 2) << "a selected track's strip becomes the mixer's selection";
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/mixer_strips.txt"));
}

TEST(MixerPaint, PicturesToLookAt)
{
    if (!seqtest::WritingPictures())
        GTEST_SKIP() << "SONAVIA_PNG_DIR names no folder for the pictures";
    for (bool dark : {false, true})
        for (double ratio : {1.0, 2.0}) {
            // The host takes light or dark when it is built, so each picture needs a new scene.
            TMixerScene scene(dark);
            seqtest::WritePicture(seqtest::Grab(scene.mixer, ratio),
                                  std::string("mixer_") + (dark ? "dark" : "light") + "_" +
                                      std::to_string(int(ratio)));
        }
}

TEST(MixerPaint, EachStripButtonIsAnEntryOfItsOwnForScreenReaders)
{
    TMixerScene scene(false);
    QAccessibleInterface *mixer = QAccessible::queryAccessibleInterface(&scene.mixer);
    ASSERT_NE(mixer, nullptr);
    // Entries are looked up by name further down, so a name used twice would hide a button. The
    // insert below fails on a second one.
    std::map<std::string, QAccessibleInterface *> entries;
    for (int i = 0; i < mixer->childCount(); ++i) {
        QAccessibleInterface *entry = mixer->child(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(mixer->indexOfChild(entry), i);
        EXPECT_EQ(entry->parent(), mixer);
        const std::string name = entry->text(QAccessible::Name).toStdString();
        EXPECT_TRUE(entries.insert({name, entry}).second) << "named twice: " << name;
        // Where the entry says it is, a click meets its button.
        const QPoint centre = scene.mixer.mapFromGlobal(entry->rect().center());
        // An entry's rectangle is in screen coordinates, while HitTest wants the mixer's own,
        // hence the mapping above. childAt takes screen coordinates and gets the centre unmapped.
        EXPECT_NE(scene.mixer.HitTest(centre.x(), centre.y(), false), mzNone) << name;
        EXPECT_EQ(mixer->childAt(entry->rect().center().x(), entry->rect().center().y()), entry) << name;
    }
    // Six buttons for each of the seven used tracks; unused tracks show none.
    EXPECT_EQ(entries.size(), 42u);
    EXPECT_FALSE(entries.count("Solo, Track 9"));
    // The checked states follow from StripSong: boost from track 3's condition, mute from track
    // 4's, solo from the song's SoloTrackNr. Channel and instrument are plain buttons and are not
    // checked.
    const struct {
        const char *Name;
        QAccessible::Role Role;
        bool Checked;
    } cases[] = {
        {"Boost, Track 3", QAccessible::CheckBox, true},  {"Boost, Track 1", QAccessible::CheckBox, false},
        {"Mute, Track 4", QAccessible::CheckBox, true},   {"Solo, Track 5", QAccessible::CheckBox, true},
        {"Solo, Track 4", QAccessible::CheckBox, false},  {"Channel, Track 6", QAccessible::Button, false},
        {"Instrument, Track 2", QAccessible::Button, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Must come before the lookup: operator[] on a missing name would insert a null entry, and
        // the next line would call through it.
        ASSERT_TRUE(entries.count(c.Name));
        QAccessibleInterface *entry = entries[c.Name];
        EXPECT_EQ(entry->role(), c.Role);
        EXPECT_EQ(entry->state().checked, c.Checked);
    }
    // The entry's action is the button's click: solo of track 1, boost of track 3 off.
    for (const auto &[name, command] : {std::pair{"Solo, Track 1", 4}, std::pair{"Boost, Track 3", 7}}) {
        QAccessibleActionInterface *action = entries[name]->actionInterface();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
        action->doAction(QAccessibleActionInterface::toggleAction());
        // back() on an empty vector is undefined, so the test ends here if the action sent no
        // command.
        ASSERT_FALSE(scene.owner.Commands.empty());
        EXPECT_EQ(scene.owner.Commands.back().first, command) << name;
    }
}
