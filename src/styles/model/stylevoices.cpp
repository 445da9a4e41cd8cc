/*
 * Turns the style's channel events into notes that fit the chord and sends them on the voices'
 * output channels. A transposed note is kept in a slot as source key and sent key, so that a later
 * note-off or chord change finds what really sounds. ChannelEvent chooses between passing a note
 * unchanged, melody and chord handling; ChordSet ends, moves or strikes again what the slots hold.
 * VoiceSet has to give a voice its rules first, and a root of 255 means that no chord is known.
 */
#include "styles/model/stylevoices.h"

#include <cstdlib>

namespace {

constexpr uint8_t KindMajor = 0, KindMinor = 1, KindSeventh = 2, KindDiminished = 3;
// Slots keep no velocity, so notes struck again on a chord change use this one.
constexpr uint8_t ResoundVelocity = 70;

int PositiveMod12(int value)
{
    // The remainder of a negative value is negative in C++: -5 gives -5 first, then 7.
    return ((value % 12) + 12) % 12;
}

} // namespace

std::string StyleRecordLine(const TStyleRecordedEvent &event)
{
    return std::to_string(event.Tick) + '-' + std::to_string(event.Status) + '-' + std::to_string(event.Data1) + '-' +
           std::to_string(event.Data2);
}

// Takes b percent of a, scales it by c / 127 and then by 100 / 127, cutting fractions at each
// division. Volume 100 with 50 and 127 gives 50, then 5000 / 127 = 39.
uint8_t ScaleStyleVolume(int a, int b, int c)
{
    const int t = a * b / 100;
    const int r = (t * c / 127) * 100 / 127;
    return uint8_t(r > 126 ? 127 : r);
}

// Moves tones that do not fit the chord kind, judged by their distance above the root. Key 64 over
// root 0 lies 4 above it and becomes 63 in minor. The key may lie outside 0 to 127, as ChordSet
// folds it afterwards.
int AdjustToChordType(int key, int root, uint8_t kind)
{
    const int i = PositiveMod12(key - root);
    switch (kind) {
    case KindMajor: return key + (i == 3 || i == 11 ? 1 : i == 10 ? 2 : 0);
    case KindMinor: return key + (i == 4 ? -1 : i == 11 ? 1 : 0);
    case KindSeventh: return key + (i == 11 ? -1 : i == 0 ? -2 : 0);
    case KindDiminished: return key + (i == 4 || i == 7 || i == 11 ? -1 : i == 0 ? -2 : 0);
    default: return key;
    }
}

uint8_t FoldStyleKey(int key)
{
    while (key > 127)
        key -= 12;
    while (key < 0)
        key += 12;
    return uint8_t(key);
}

void TStyleVoiceEngine::Send(TStyleOutput &output, uint8_t status, uint8_t data1, uint8_t data2)
{
    output.Send(status, data1, data2);
    const uint8_t kind = status & 0xF0;
    // Notes sent by a chord change or a new setup carry the tick of the last channel event.
    if (recording_ && recorder_ && (kind == 0x80 || kind == 0x90))
        recorder_->Recorded({tick_, status, data1, data2});
}

// Ends the voice's held notes and forgets them, the chord memory too.
void TStyleVoiceEngine::EndSlots(int v, TStyleOutput &output)
{
    TVoiceState &voice = voices_[size_t(v)];
    for (int s = 0; s < SlotCount; ++s) {
        // Voice 2 sends its note-off as 0x8A, on channel 10 counted from 0.
        if (voice.SlotKey[size_t(s)] != Free && voice.SlotOut[size_t(s)] != Free)
            Send(output, uint8_t(0x88 + v), voice.SlotOut[size_t(s)], 0);
        voice.SlotKey[size_t(s)] = Free;
        voice.SlotOut[size_t(s)] = Free;
        voice.ChordMem[size_t(s)] = Free;
    }
    voice.ChordMemFull = false;
    voice.Sounding = 0;
}

void TStyleVoiceEngine::VoiceSet(int voice, const TStyleVoice &setup, TStyleOutput &output)
{
    if (voice < 0 || voice >= 8)
        return;
    EndSlots(voice, output);
    voices_[size_t(voice)].Setup = setup;
}

void TStyleVoiceEngine::EndNotes(TStyleOutput &output)
{
    for (int v = 0; v < 8; ++v)
        EndSlots(v, output);
}

void TStyleVoiceEngine::ChannelEvent(const TStyleChannelEvent &event, TStyleOutput &output)
{
    tick_ = event.TicksPlayed;
    const uint8_t kind = event.Status & 0xF0;
    const int v = event.Voice;
    const bool mapped = v < 8;
    switch (kind) {
    case 0x80:
    case 0x90: {
        if (!mapped || voices_[size_t(v)].Setup.TableChord == 255)
            return;
        const TCtabRange &rules = voices_[size_t(v)].Setup.Rules;
        // A note-on with velocity 0 counts as off but keeps its form: on voice 3 it leaves as 0x9B
        // with velocity 0.
        const bool off = kind == 0x80 || event.Data2 == 0;
        const auto status = uint8_t((off && kind == 0x80 ? 0x88 : 0x98) + v);
        if (off) {
            // NTT 0 with NTR 1 passes keys through without a slot. The note-on branch tests the
            // same pair, so on and off carry the same key.
            if (rules.NTT == 0 && rules.NTR == 1)
                Send(output, status, event.Data1, event.Data2);
            else if (root_ != 255)
                NoteOff(v, status, event.Data1, event.Data2, output);
            return;
        }
        // Otherwise a missing chord or an NTT of 4 or more drops the note. NTT 2 is played as a
        // chord note, the rest as melody, where NTT 0 skips the fitting to the chord kind.
        if (rules.NTT == 0 && rules.NTR == 1)
            Send(output, status, event.Data1, event.Data2);
        else if (root_ == 255 || rules.NTT >= 4)
            return;
        else if (rules.NTT == 2)
            ChordNoteOn(v, status, event.Data1, event.Data2, output);
        else
            MelodyNoteOn(v, status, event.Data1, rules.NTT != 0, event.Data2, output);
        return;
    }
    case 0xB0:
        if (!mapped)
            return;
        if (event.Data1 == 7) {
            voices_[size_t(v)].Volume = event.Data2;
            Send(output, uint8_t(0xB8 + v), 7, ScaleStyleVolume(event.Data2, 50, 127));
        } else {
            Send(output, uint8_t(0xB8 + v), event.Data1, event.Data2);
        }
        return;
    case 0xA0:
    case 0xE0: Send(output, event.Status, event.Data1, event.Data2); return;
    case 0xC0:
    case 0xD0: Send(output, event.Status, event.Data1, 0); return;
    default: return;
    }
}

void TStyleVoiceEngine::Occupy(int v, int slot, int out, uint8_t key, uint8_t status, uint8_t velocity,
                               TStyleOutput &output)
{
    TVoiceState &voice = voices_[size_t(v)];
    const auto s = size_t(slot);
    // A slot taken over ends its note first.
    if (voice.SlotKey[s] != Free && voice.SlotOut[s] != Free)
        Send(output, uint8_t(0x88 + v), voice.SlotOut[s], 0);
    else
        ++voice.Sounding;
    voice.SlotOut[s] = FoldStyleKey(out);
    voice.SlotKey[s] = key;
    Send(output, status, voice.SlotOut[s], velocity);
}

void TStyleVoiceEngine::MelodyNoteOn(int v, uint8_t status, uint8_t key, bool adjust, uint8_t velocity,
                                     TStyleOutput &output)
{
    const TVoiceState &voice = voices_[size_t(v)];
    const TCtabRange &rules = voice.Setup.Rules;
    int out = key;
    // Source keys are read as if over C, so the fitting comes before the root is added. Key 64
    // under D minor becomes 63, then 63 + 2 = 65, the minor third of D.
    const int i = key % 12;
    if (adjust && i != 0) {
        if ((kind_ == KindMinor && i == 4) || (kind_ == KindSeventh && i == 11) ||
            (kind_ == KindDiminished && (i == 4 || i == 7 || i == 11)))
            --out;
    }
    // Roots above HighestKey go down instead of up: with HighestKey 6 and root 9, key 60 becomes
    // 57. Each limit moves the note by one octave at most, and the low one comes last, so it
    // decides in a narrow range.
    out += rules.HighestKey < root_ ? root_ - 12 : root_;
    if (out > rules.HighLimit)
        out -= 12;
    if (out < rules.LowLimit)
        out += 12;
    // When no slot is free or holds this key, the note is not sent.
    for (int s = 0; s < SlotCount; ++s)
        if (voice.SlotKey[size_t(s)] == Free || voice.SlotKey[size_t(s)] == key) {
            Occupy(v, s, out, key, status, velocity, output);
            return;
        }
}

// Same root shift and limits as in MelodyNoteOn; ChannelEvent keeps notes away from here while the
// root is 255.
int TStyleVoiceEngine::PlaceInVoiceRange(int v, int key) const
{
    const TCtabRange &rules = voices_[size_t(v)].Setup.Rules;
    int r = key + root_;
    if (rules.HighestKey < root_)
        r -= 12;
    if (r > rules.HighLimit)
        r -= 12;
    if (r < rules.LowLimit)
        r += 12;
    return r;
}

void TStyleVoiceEngine::ChordNoteOn(int v, uint8_t status, uint8_t key, uint8_t velocity, TStyleOutput &output)
{
    TVoiceState &voice = voices_[size_t(v)];
    int adj = key;
    const int i = key % 12;
    if (i != 0) {
        switch (kind_) {
        case KindMajor: adj += i == 11 ? 1 : 0; break;
        case KindMinor: adj += i == 4 ? -1 : i == 11 ? 1 : 0; break;
        case KindSeventh: adj += i == 11 ? -1 : 0; break;
        case KindDiminished: adj += i == 4 || i == 7 || i == 11 ? -1 : 0; break;
        default: break;
        }
    }
    int out = PlaceInVoiceRange(v, adj);
    // With NTR 0 the first slot that is free or holds this key decides; if other keys fill them
    // all, nothing is sent.
    if (voice.Setup.Rules.NTR == 0) {
        for (int s = 0; s < SlotCount; ++s) {
            const auto slot = size_t(s);
            if (voice.SlotKey[slot] == Free) {
                Occupy(v, s, out, key, status, velocity, output);
                return;
            }
            if (voice.SlotKey[slot] == key) {
                // The second strike frees the slot; its note ends with it.
                if (voice.SlotOut[slot] != Free)
                    Send(output, uint8_t(0x88 + v), voice.SlotOut[slot], 0);
                voice.SlotKey[slot] = Free;
                voice.SlotOut[slot] = Free;
                if (voice.Sounding > 0)
                    --voice.Sounding;
                return;
            }
        }
        return;
    }
    // Voice leading: towards the nearest note of the chord held last.
    int best = -1, bestD = 0;
    bool bestUp = false;
    if (voice.ChordMemFull)
        for (uint8_t m : voice.ChordMem) {
            if (m == Free)
                continue;
            // The distance is taken within an octave and turned round above 5: remembered 60 and
            // new 69 give 9 up, hence 3 down. On equal distances the earlier entry stays.
            int d = std::abs(m - out) % 12;
            bool up = m < out;
            if (d > 5) {
                d = 12 - d;
                up = !up;
            }
            if (best < 0 || d < bestD) {
                best = m;
                bestD = d;
                bestUp = up;
            }
        }
    // Slot 0 serves when none is free, and Occupy then ends the note it holds.
    int target = 0;
    for (int s = 0; s < SlotCount; ++s)
        if (voice.SlotKey[size_t(s)] == Free) {
            target = s;
            break;
        }
    // Closer than 4 semitones, the note moves next to the remembered one: 60 - 3 = 57 instead of
    // 69.
    if (best >= 0 && bestD < 4)
        out = bestUp ? best + bestD : best - bestD;
    Occupy(v, target, out, key, status, velocity, output);
}

void TStyleVoiceEngine::NoteOff(int v, uint8_t status, uint8_t key, uint8_t velocity, TStyleOutput &output)
{
    TVoiceState &voice = voices_[size_t(v)];
    for (int s = 0; s < SlotCount; ++s) {
        const auto slot = size_t(s);
        if (voice.SlotKey[slot] != key)
            continue;
        if (voice.SlotOut[slot] != Free)
            Send(output, status, voice.SlotOut[slot], velocity);
        voice.SlotKey[slot] = Free;
        if (voice.Sounding > 0)
            --voice.Sounding;
        // Released notes fill the chord memory, a repeated one reusing its entry. The third
        // distinct note marks it full, and it stays fixed until EndSlots clears it. SlotOut is
        // read here, so it is freed only afterwards.
        if (voice.Setup.Rules.NTT == 2 && !voice.ChordMemFull)
            for (size_t m = 0; m < voice.ChordMem.size(); ++m)
                if (voice.ChordMem[m] == Free || voice.ChordMem[m] == voice.SlotOut[slot]) {
                    voice.ChordMem[m] = voice.SlotOut[slot];
                    if (m >= 2)
                        voice.ChordMemFull = true;
                    break;
                }
        voice.SlotOut[slot] = Free;
        return;
    }
}

void TStyleVoiceEngine::ChordSet(uint8_t oldRoot, uint8_t oldKind, uint8_t root, uint8_t kind, TStyleOutput &output)
{
    // A root above 11 makes the engine forget the chord; held notes are left as they are.
    root_ = root > 11 ? 255 : root;
    kind_ = kind;
    if (root_ == 255 || (oldRoot == root && oldKind == kind))
        return;
    int d = 0;
    bool up = true;
    if (oldRoot == 255) {
        d = 0;
    } else if (oldRoot < root) {
        d = root - oldRoot;
    } else {
        d = oldRoot - root;
        up = false;
    }
    // Takes the shorter way round the octave: from root 0 to 9 is 9 up, which becomes 3 down.
    if (d > 6) {
        d = 12 - d;
        up = !up;
    }
    for (int v = 0; v < 7; ++v) {
        TVoiceState &voice = voices_[size_t(v)];
        if (voice.Sounding <= 0 || voice.Setup.Rules.NTT == 0 || voice.Setup.TableChord == 255)
            continue;
        const uint8_t rtr = voice.Setup.Rules.RTR;
        const auto off = uint8_t(0x88 + v), on = uint8_t(0x98 + v);
        auto held = [&](size_t s) { return voice.SlotKey[s] != Free && voice.SlotOut[s] != Free; };
        // RTR 0 stops the notes, but their slots stay taken.
        if (rtr == 0) {
            for (size_t s = 0; s < SlotCount; ++s)
                if (held(s))
                    Send(output, off, voice.SlotOut[s], 0);
        } else if (rtr == 1 || rtr == 3) {
            // The old notes end before a new one starts. With 60 and 62 held and a move of 2 up,
            // 60 becomes 62, and a note-off for the old 62 after that would cut it.
            for (size_t s = 0; s < SlotCount; ++s)
                if (held(s))
                    Send(output, off, voice.SlotOut[s], 0);
            for (size_t s = 0; s < SlotCount; ++s)
                if (held(s)) {
                    // From C major to A minor a held 64 goes 3 down to 61, four above the root,
                    // and is then fitted to 60. The slot takes the new key so that the source's
                    // note-off ends it.
                    const int moved = up ? voice.SlotOut[s] + d : voice.SlotOut[s] - d;
                    voice.SlotOut[s] = FoldStyleKey(AdjustToChordType(moved, root, kind));
                    Send(output, on, voice.SlotOut[s], ResoundVelocity);
                }
        } else if (rtr == 2 || rtr == 4) {
            // The note is struck again at its old pitch. An RTR above 4 leaves it sounding
            // untouched.
            for (size_t s = 0; s < SlotCount; ++s)
                if (held(s)) {
                    Send(output, off, voice.SlotOut[s], 0);
                    Send(output, on, voice.SlotOut[s], ResoundVelocity);
                }
        }
    }
}
