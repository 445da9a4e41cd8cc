// What the mixer draws: strips in every state (unused, plain, selected,
// boosted, muted, solo, drums, knobs with and without events, a lit
// meter) as a recording of the drawing surface, compared with a golden
// file; the same as pictures at ratio 1 and 2, light and dark.
#include "seqfixture.h"
#include "support/golden.h"

#include "platform/canvas/surfaces.h"
#include "sequencer/meterpaint.h"
#include "sequencer/mixerwin.h"
#include "song/document/track.h"
#include "song/partkinds.h"

#include <QImage>

namespace {

class TMixerPaintOwner : public TMixerOwner {
public:
    const TInstrLib *Library() const override { return nullptr; }
    void MixerTrackCommand(uint8_t, int, bool) override {}
    void MixerSetController(int, int, int) override {}
    void MixerSwitchTrack(uint8_t, int) override {}
    void MixerSetChannel(int, int) override {}
};

// Tracks 1..8 in the states a strip shows; 9 and up unused.
std::unique_ptr<TTapeSong> StripSong()
{
    auto song = seqtest::PlainSong(96, MakeFieldStyle(4, 4));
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
    song->SoloTrackNr = 5;
    used(6, 0).TrackType = 1;
    used(7, NTC_Hide);
    return song;
}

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
            TMixerScene scene(dark);
            seqtest::WritePicture(seqtest::Grab(scene.mixer, ratio),
                                  std::string("mixer_") + (dark ? "dark" : "light") + "_" +
                                      std::to_string(int(ratio)));
        }
}
