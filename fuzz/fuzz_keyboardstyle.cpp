// Feeds keyboard style files (a MIDI file with section markers and a style
// section) through the style player as its dialog drives it: played, every
// section requested in turn while the chord changes, then stopped. Whatever
// the bytes, the reader may only refuse; a style it read plays on a clock
// the target moves, and after Stop no note may sound.
//
// Input: the file itself. The seeds in corpus/fuzz_keyboardstyle/ are
// keyboard styles written by tools/fuzzseeds and the style-section fixture
// of tests/midifiles/data.
#include "foundation/errors.h"
#include "platform/midishared/midiclock.h"
#include "styles/model/styleplayer.h"
#include "styles/model/stylereader.h"
#include "styles/model/stylesound.h"
#include "styles/model/stylevoices.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A sound on a clock that moves when told, which counts the notes sounding
// per channel and key.
class TCountingSound final : public TStyleSound {
public:
    TMidiClock &Clock() override { return clock_; }
    void SendShort(int32_t, uint8_t status, uint8_t data1, uint8_t data2) override
    {
        std::lock_guard guard(lock_);
        const uint8_t kind = status & 0xF0, channel = status & 0x0F;
        if (kind == 0x90 && data2 > 0) {
            ++sounding_[{channel, data1}];
        } else if (kind == 0x80 || kind == 0x90) {
            const auto note = sounding_.find({channel, data1});
            if (note != sounding_.end() && --note->second == 0)
                sounding_.erase(note);
        }
    }
    void ChannelNotesOff(int32_t, uint8_t channel) override
    {
        std::lock_guard guard(lock_);
        std::erase_if(sounding_, [channel](const auto &note) { return note.first.first == channel; });
    }
    void SetUpChannel(int32_t, uint8_t, const TInstrDef &, const TInstrLib *, uint8_t, uint8_t) override {}
    void Advance(std::chrono::milliseconds by) { clock_.Advance(by); }
    size_t Sounding()
    {
        std::lock_guard guard(lock_);
        return sounding_.size();
    }

private:
    TManualMidiClock clock_;
    std::mutex lock_;
    std::map<std::pair<uint8_t, uint8_t>, int> sounding_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::shared_ptr<const TKeyboardStyle> file;
    try {
        file = ReadStyleFile(std::vector<uint8_t>(data, data + size));
    } catch (const SonaviaError &) {
        return 0;
    }
    if (!file)
        return 0;
    TCountingSound sound;
    TStyleVoiceEngine voices;
    {
        TStylePlayer player(file, sound, 0, voices, nullptr);
        player.Play();
        sound.Advance(0ms);
        for (uint8_t code = 0; code < 15; ++code) {
            player.RequestSection(code);
            player.Chord(uint8_t(code * 7 % 12), uint8_t(code % 4));
            for (int step = 0; step < 4; ++step)
                sound.Advance(120ms);
        }
        player.Stop();
        sound.Advance(0ms);
        if (sound.Sounding() != 0) {
            std::fprintf(stderr, "%zu notes sound after Stop\n", sound.Sounding());
            abort();
        }
    }
    return 0;
}
