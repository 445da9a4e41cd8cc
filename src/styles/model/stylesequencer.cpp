/*
 * Turns a style's track into timed events. RunUntil reads one event at a time and passes it to
 * Handle, which sends channel events to the voice engine and lets markers choose the next section.
 * The request (offset plus base) says what plays next, while currentCode_ remembers which request
 * the channel tables were last loaded for. StartSection moves position and time anchor together,
 * so ticks count from the section start. A jump into a fill reads the same way, but silently, up
 * to the current place in the bar. Play has to come first, since RunUntil hands over nothing until
 * playing_ is set.
 */
#include "styles/model/stylesequencer.h"

#include <algorithm>
#include <cmath>

namespace {

// A style whose sections hold no time (markers back to back) would jump
// for ever without handing over an event; this many such changes in a row
// end playback.
constexpr int MaxEmptySections = 64;

} // namespace

TStyleSequencer::TStyleSequencer(std::shared_ptr<const TKeyboardStyle> file, TStyleVoiceSink &voices,
                                 TStyleOutput &output, TStyleReports &reports)
    : file_(std::move(file)), voiceSink_(voices), output_(output), reports_(reports)
{
    barLength_ = file_->BarLength;
    noNoteYet_ = !file_->HasNotes;
    SetTempoAt(file_->Tempo > 0 ? file_->Tempo : 120, 0, TTimePoint{});
    SetDefaultVoices();
}

void TStyleSequencer::SetDefaultVoices()
{
    channelMap_.fill(255);
    for (int v = 0; v < 7; ++v)
        channelMap_[size_t(8 + v)] = uint8_t(v);
    // Every voice, the eighth too, starts from defined rules.
    for (int v = 0; v < 8; ++v) {
        TStyleVoice &voice = voices_[size_t(v)];
        voice = TStyleVoice{};
        // NTR 1 with NTT 0 makes the voice engine pass notes through untransposed. Voices 0 and 7
        // keep that pair; the others get another NTT below and follow the chord.
        voice.Rules = TCtabRange{1, 0, 6, 40, 70, 3};
        if (v >= 2 && v <= 4)
            voice.Rules.NTT = 2;
        else if (v == 5 || v == 6)
            voice.Rules.NTT = 1;
        else if (v == 1)
            voice.Rules = TCtabRange{0, 3, 3, 28, 54, 4};
    }
}

// The sum is the request code (1 + 4 = 5), but the base is also read alone: JumpToFill picks the
// fill by it and SectionLine the letter.
void TStyleSequencer::Request(uint8_t offset, uint8_t base)
{
    requestOffset_ = offset;
    requestBase_ = base;
}

// Tempo and anchor change together, so the given tick falls on the given time. At 120 bpm and a
// division of 480 a tick lasts 6e10 / 57600, about 1041667 ns.
void TStyleSequencer::SetTempoAt(double bpm, double tick, TTimePoint at)
{
    tempo_ = bpm;
    nsPerTick_ = 6e10 / (bpm * file_->Division);
    anchorTick_ = tick;
    anchorTime_ = at;
}

TStyleSequencer::TTimePoint TStyleSequencer::TimeOfTick(int64_t tick) const
{
    return anchorTime_ + std::chrono::nanoseconds(std::llround((double(tick) - anchorTick_) * nsPerTick_));
}

double TStyleSequencer::TickAt(TTimePoint now) const
{
    const double tick = anchorTick_ + double((now - anchorTime_).count()) / nsPerTick_;
    return std::max(tick, double(tick_));
}

void TStyleSequencer::Play(TTimePoint now)
{
    Request(1, 0);
    nextSlot_ = scMainA;
    currentCode_ = 0;
    partKind_ = 0;
    // The voice engine forgets the chord too: no note is transposed before the next.
    if (chordRoot_ != 255)
        voiceSink_.ChordSet(chordRoot_, chordKind_, 255, 0, output_);
    chordRoot_ = 255;
    chordKind_ = 0;
    // This only fills the map and the voices; the engine learns of them through the VoiceSet calls
    // that follow.
    LoadStartTables();
    for (int v = 0; v < 8; ++v)
        voiceSink_.VoiceSet(v, voices_[size_t(v)], output_);
    ticksPlayed_ = 0;
    emptySections_ = 0;
    playing_ = true;
    StartSection(scMainA, now);
}

void TStyleSequencer::Stop()
{
    if (!playing_)
        return;
    playing_ = false;
    voiceSink_.EndNotes(output_);
    output_.EndNotes();
}

// The callers clear playing_ first, so the owner already sees playback as over inside EndReached.
void TStyleSequencer::Finish()
{
    voiceSink_.EndNotes(output_);
    output_.EndNotes();
    reports_.EndReached();
}

// The running status is restored with the position, because the first event there may leave out
// its status byte. At a section end the time passed in is the marker's due time, so a late call
// adds no delay.
void TStyleSequencer::StartSection(int slot, TTimePoint at)
{
    pos_ = file_->SectionPos[size_t(slot)];
    running_ = file_->SectionStatus[size_t(slot)];
    tick_ = 0;
    anchorTick_ = 0;
    anchorTime_ = at;
}

std::optional<TStyleSequencer::TTimePoint> TStyleSequencer::RunUntil(TTimePoint now)
{
    while (playing_) {
        if (pos_ >= file_->TrackEnd) {
            EndOfData(TimeOfTick(tick_));
            continue;
        }
        // Reading works on copies: an event not due yet leaves the position untouched and is read
        // again by the next call.
        size_t pos = pos_;
        uint8_t running = running_;
        const TStyleEvent event = ReadStyleEvent(*file_, pos, running);
        const int64_t due = tick_ + event.Delta;
        const TTimePoint at = TimeOfTick(due);
        if (at > now)
            return at;
        // Stored before Handle, which may start another section; storing them afterwards would
        // undo that jump.
        pos_ = pos;
        running_ = running;
        tick_ = due;
        ticksPlayed_ += event.Delta;
        if (event.Delta > 0)
            emptySections_ = 0;
        Handle(event, at, true);
    }
    return std::nullopt;
}

// With send false, channel events are swallowed while tempo, bar length and section changes still
// take effect; FastForward depends on this.
void TStyleSequencer::Handle(const TStyleEvent &event, TTimePoint at, bool send)
{
    const uint8_t status = event.Status;
    if (status < 0xF0) {
        if ((status & 0xF0) == 0x90)
            noNoteYet_ = false;
        if (send) {
            TStyleChannelEvent handed;
            handed.Status = status;
            handed.Data1 = event.Data1;
            handed.Data2 = event.Data2;
            handed.Voice = channelMap_[status & 0x0F];
            handed.TicksPlayed = ticksPlayed_;
            handed.Due = at;
            voiceSink_.ChannelEvent(handed, output_);
        }
        return;
    }
    if (status != 0xFF)
        return;
    switch (event.MetaType) {
    case 0x06:
    case 0x2F: SectionChange(at); break;
    case 0x51: SetTempoAt(StyleTempoOf(StyleMetaValue(*file_, event)), double(tick_), at); break;
    case 0x58: {
        const uint8_t *data = file_->Bytes.data() + event.DataAt;
        barLength_ = StyleBarLength(file_->Division, data[0], data[1]);
        break;
    }
    default: break;
    }
}

void TStyleSequencer::SectionChange(TTimePoint at)
{
    if (tick_ == 0 && ++emptySections_ > MaxEmptySections) {
        playing_ = false;
        Finish();
        return;
    }
    // A change before the first note leads to the setup slot, and so does the end of an ending,
    // which also finishes playback.
    if (noNoteYet_ || partKind_ == 3) {
        const bool endingPlayed = partKind_ == 3;
        nextSlot_ = SetupSlot;
        noNoteYet_ = false;
        if (endingPlayed) {
            playing_ = false;
            StartSection(nextSlot_, at);
            Finish();
            return;
        }
        StartSection(nextSlot_, at);
        return;
    }
    // Part kinds are 0 intro, 1 main, 2 fill or break, 3 ending; main holds unless a case below
    // says otherwise. The cases that are not main also move the request on to what follows them.
    partKind_ = 1;
    const uint8_t code = RequestCode();
    switch (code) {
    case scIntroA:
    case scIntroB:
    case scIntroC:
        nextSlot_ = code;
        partKind_ = 0;
        Request(1, code);
        break;
    case scMainA:
    case scMainB:
    case scMainC:
    case scMainD: nextSlot_ = code; break;
    case scFillInAA:
    case scFillInBB:
    case scFillInCC:
    case scFillInDD:
        nextSlot_ = code;
        partKind_ = 2;
        Request(1, uint8_t(code - 2));
        break;
    case scEndingA:
    case scEndingB:
    case scEndingC:
        nextSlot_ = code;
        partKind_ = 3;
        Request(1, 0);
        break;
    case scBreak:
        nextSlot_ = code;
        partKind_ = 2;
        Request(1, 0);
        break;
    default: Request(1, 0); break;
    }
    if (recording_)
        reports_.SectionLine(SectionLine());
    // The code compared is the one the switch left behind, so a fill or intro sounds with the
    // tables of the section it leads to. An unchanged code skips the reload, which would end held
    // notes.
    if (RequestCode() != currentCode_) {
        currentCode_ = RequestCode();
        LoadSectionTables();
    }
    StartSection(nextSlot_, at);
}

void TStyleSequencer::EndOfData(TTimePoint at)
{
    if (tick_ == 0 && ++emptySections_ > MaxEmptySections) {
        playing_ = false;
        Finish();
        return;
    }
    // Data that runs out without a marker goes on with Main D and request code 13.
    nextSlot_ = scMainD;
    Request(1, 12);
    currentCode_ = scMainD;
    LoadSectionTables();
    StartSection(nextSlot_, at);
}

void TStyleSequencer::LoadSectionTables()
{
    std::array<bool, 8> wasMapped{};
    for (uint8_t v : channelMap_)
        if (v < 8)
            wasMapped[v] = true;
    channelMap_.fill(255);
    const uint8_t code = RequestCode();
    if (code >= StyleSlotCount)
        return;
    std::array<bool, 8> changed{};
    for (const TStyleTable &table : file_->Tables[code]) {
        // Tables of type 0 and 2 apply under any chord, others only under their own kind. A later
        // table for the same voice overwrites an earlier one.
        const bool applies = table.ChordType == chordKind_ || table.ChordType == 0 || table.ChordType == 2;
        if (!applies || table.OutChn < 8 || table.OutChn > 15)
            continue;
        const int v = table.OutChn - 8;
        channelMap_[table.SourceChn] = uint8_t(v);
        voices_[size_t(v)] = TStyleVoice{table.SourceChn, table.ChordType, table.Rules};
        changed[size_t(v)] = true;
    }
    // A voice no channel reaches any more ends its notes as well: no
    // note-off would come to it.
    std::array<bool, 8> mapped{};
    for (uint8_t v : channelMap_)
        if (v < 8)
            mapped[v] = true;
    for (int v = 0; v < 8; ++v)
        if (changed[size_t(v)] || (wasMapped[size_t(v)] && !mapped[size_t(v)]))
            voiceSink_.VoiceSet(v, voices_[size_t(v)], output_);
}

// No chord is known at the start, so tables are taken whatever their chord type. Voices that no
// table names keep table chord 255, and the engine drops their notes.
void TStyleSequencer::LoadStartTables()
{
    if (file_->TablePos[scMainA] == 0)
        return;
    channelMap_.fill(255);
    for (TStyleVoice &voice : voices_)
        voice.TableChord = 255;
    for (const TStyleTable &table : file_->Tables[scMainA]) {
        if (table.OutChn < 8 || table.OutChn > 15)
            continue;
        const int v = table.OutChn - 8;
        channelMap_[table.SourceChn] = uint8_t(v);
        voices_[size_t(v)] = TStyleVoice{table.SourceChn, table.ChordType, table.Rules};
    }
}

void TStyleSequencer::SectionCommand(int command, TTimePoint now)
{
    if (!playing_) {
        if (command >= 0 && command <= 3)
            Request(2, uint8_t(4 * command));
        return;
    }
    if (command >= 0 && command <= 3) {
        Request(1, uint8_t(4 * command));
    } else if (command == 4) {
        Request(12, 0);
    } else if (command == 6) {
        // The request follows the group in play: code 5 gives 3 + 4 = 7, as do 13 and 14, and code
        // 9 gives 11. Code 12 leaves the request alone, yet the jump still follows.
        if (currentCode_ <= 3)
            Request(3, 0);
        else if (currentCode_ <= 7 || currentCode_ == 13 || currentCode_ == 14)
            Request(3, 4);
        else if (currentCode_ <= 11)
            Request(3, 8);
    } else {
        return;
    }
    JumpToFill(now);
}

void TStyleSequencer::JumpToFill(TTimePoint now)
{
    switch (requestBase_) {
    case 4: nextSlot_ = scFillInBB; break;
    case 8: nextSlot_ = scFillInCC; break;
    case 12: nextSlot_ = scFillInDD; break;
    default: nextSlot_ = scFillInAA; break;
    }
    partKind_ = 2;
    currentCode_ = RequestCode();
    LoadSectionTables();
    // Read before StartSection resets tick and anchor. Tick 2500 with a bar of 1920 gives offset
    // 580, where the fill then enters; the 1 keeps a bar length of 0 out of the division.
    const auto position = int64_t(std::floor(TickAt(now)));
    const int64_t offset = position % std::max<int32_t>(barLength_, 1);
    StartSection(nextSlot_, now);
    FastForward(offset, now);
    if (recording_)
        reports_.SectionLine(SectionLine());
}

void TStyleSequencer::FastForward(int64_t target, TTimePoint now)
{
    while (playing_ && pos_ < file_->TrackEnd) {
        size_t pos = pos_;
        uint8_t running = running_;
        const TStyleEvent event = ReadStyleEvent(*file_, pos, running);
        const int64_t due = tick_ + event.Delta;
        if (due > target)
            break;
        pos_ = pos;
        running_ = running;
        tick_ = due;
        // A fill shorter than the bar position ends now.
        const bool sectionEnds = event.Status == 0xFF && (event.MetaType == 0x06 || event.MetaType == 0x2F);
        Handle(event, now, false);
        // Handle has already started the next section at now; moving the anchor to the target
        // would shift it.
        if (sectionEnds)
            return;
    }
    // Puts the target tick at now: with target 580, an event at tick 600 comes 20 ticks from now.
    SetTempoAt(tempo_, double(target), now);
}

void TStyleSequencer::RequestSection(uint8_t code)
{
    if (code > scFillInDD)
        return;
    // Code 6 splits into 2 + 4 and code 13 into 1 + 12, while the break keeps base 0.
    if (code == scBreak)
        Request(12, 0);
    else if (code > scBreak)
        Request(uint8_t(code - 12), 12);
    else
        Request(uint8_t(code % 4), uint8_t(code - code % 4));
    LoadSectionTables();
}

void TStyleSequencer::SetChord(uint8_t root, uint8_t kind)
{
    if (root > 11 || kind > 3)
        return;
    // The engine needs the old chord to work out how far held notes move. The channel tables are
    // not reloaded here; the new kind counts at their next load.
    const uint8_t oldRoot = chordRoot_;
    const uint8_t oldKind = chordKind_;
    chordRoot_ = root;
    chordKind_ = kind;
    voiceSink_.ChordSet(oldRoot, oldKind, root, kind, output_);
}

void TStyleSequencer::SetTempo(double bpm, TTimePoint now)
{
    // Written this way round, the test turns away NaN as well as zero and negative values.
    if (!(bpm > 0))
        return;
    SetTempoAt(bpm, playing_ ? TickAt(now) : 0, now);
}

void TStyleSequencer::SetFlags(bool recording, bool showJumps)
{
    recording_ = recording;
    showJumps_ = showJumps;
    voiceSink_.RecordingSet(recording);
}

// Base 4 with part kind 2 gives "V_B - V_fill_in".
std::string TStyleSequencer::SectionLine() const
{
    std::string line;
    switch (requestBase_) {
    case 0: line = "V_A - "; break;
    case 4: line = "V_B - "; break;
    case 8: line = "V_C - "; break;
    case 12: line = "V_D - "; break;
    default: line = "V_not set - "; break;
    }
    static constexpr const char *parts[] = {"V_intro", "V_main", "V_fill_in", "V_ending"};
    return line + (partKind_ < 4 ? parts[partKind_] : "not set");
}
