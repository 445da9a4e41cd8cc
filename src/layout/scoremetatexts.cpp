// The control texts by which the binary song file carries the working
// score's print-track order and notation options.
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"

#include <array>

namespace {

constexpr std::string_view TrackPrefix = "$TS:";
constexpr std::string_view OptionsPrefix = "$VS:";
// Four coded items and the thirteen flags of OptionFlags; the two numbers must change together.
constexpr size_t OptionItems = 17;

// Items 5..17 of the options text.
constexpr std::array<bool TPrintSectionData::*, 13> OptionFlags = {
    &TPrintSectionData::NEasy,     &TPrintSectionData::NEasy_Half, &TPrintSectionData::NEasy_P4B,
    &TPrintSectionData::NEasy_P4O, &TPrintSectionData::NEasy_4M,   &TPrintSectionData::NEasy_8M,
    &TPrintSectionData::NGroup,    &TPrintSectionData::NGroup_2B,  &TPrintSectionData::NBInBeam,
    &TPrintSectionData::NBInMid,   &TPrintSectionData::NBInStart,  &TPrintSectionData::NSplit3,
    &TPrintSectionData::NDouble,
};

// MetaType 1 is one of the conditions by which ReadSongMetaTexts recognises its entries.
std::unique_ptr<TMetaStrCounter> TextEntry(const std::string &text)
{
    auto entry = std::make_unique<TMetaStrCounter>(0);
    entry->MetaType = 1;
    entry->SetDataText(text);
    return entry;
}

char FlagChar(bool value)
{
    return value ? 't' : 'f';
}

}  // namespace

// Without a print section neither text is written. Without a print track list the track text is
// the bare prefix, which the reader still counts as found.
void TScoreData::WriteSongMetaTexts(TMetaStrCounterColl &metas) const
{
    if (!PrintSection)
        return;
    const TPrintSectionData &s = *PrintSection;
    std::string tracks(TrackPrefix);
    // Each number is followed by a comma, the last one too: tracks 3 and 7 give "$TS:3,7,".
    if (s.PrintTrackList)
        for (int i = 0; i < s.PrintTrackList->Count(); ++i)
            tracks += std::to_string(s.PrintTrackList->Track(i)->TrackNr) + ",";
    std::string options(OptionsPrefix);
    // Every item is one character and a comma. This fixed width lets the reader find item n at
    // offset 2 * (n - 1).
    const auto item = [&options](char c) {
        options += c;
        options += ',';
    };
    item(FlagChar(s.SwingOn));
    item(s.SwingTyp == 1 ? '1' : '0');
    // NoteBest 0 to 3 is written as '1' to '4', and any other value as '1'; the reader maps the
    // digits back.
    item(s.NoteBest == 1 ? '2' : s.NoteBest == 2 ? '3' : s.NoteBest == 3 ? '4' : '1');
    item(s.NoteMin == 2 ? '1' : '2');
    for (bool TPrintSectionData::*flag : OptionFlags)
        item(FlagChar(s.*flag));
    int index = 0;
    metas.InsertEntry(TextEntry(tracks), index);
    // Set back so that the second insert also asks for the head of the list, whatever the first
    // call left in index.
    index = 0;
    metas.InsertEntry(TextEntry(options), index);
}

// Scans the whole list before using anything, so of several texts with the same prefix the last
// one counts.
bool TScoreData::ReadSongMetaTexts(const TMetaStrCounterColl &metas, std::string &trackText)
{
    trackText.clear();
    bool foundTracks = false;
    bool foundOptions = false;
    std::string options;
    for (int i = 0; i < metas.Count(); ++i) {
        const TMetaStrCounter *entry = metas.Entry(i);
        if (entry->MetaType != 1 || entry->Tick != 0)
            continue;
        const std::string text = entry->GetDataText();
        // With start position 0, rfind tests only the beginning of the text, so a prefix further
        // inside does not match.
        if (text.rfind(TrackPrefix, 0) == 0) {
            trackText = text;
            foundTracks = true;
        } else if (text.rfind(OptionsPrefix, 0) == 0) {
            options = text;
            foundOptions = true;
        }
    }
    if (foundTracks)
        trackText.erase(0, TrackPrefix.size());
    if (foundOptions && PrintSection) {
        options.erase(0, OptionsPrefix.size());
        // Sixteen items with their commas take 32 characters; a shorter text leaves all options of
        // the section unchanged. With exactly 32, item 17 would sit at index 32, so the loop below
        // stops before it and NDouble keeps its value.
        if (options.size() > 31) {
            // A text one character short of the last item keeps the first sixteen.
            TPrintSectionData &s = *PrintSection;
            // Items count from 1: item 5, the first flag, is at index 8.
            const auto at = [&options](size_t item) { return options[2 * (item - 1)]; };
            s.SwingOn = at(1) == 't';
            s.SwingTyp = at(2) == '1' ? 1 : 0;
            const char best = at(3);
            s.NoteBest = best == '2' ? 1 : best == '3' ? 2 : best == '4' ? 3 : 0;
            s.NoteMin = at(4) == '1' ? 2 : 3;
            for (size_t item = 5; item <= OptionItems && 2 * (item - 1) < options.size(); ++item)
                s.*OptionFlags[item - 5] = at(item) == 't';
        }
    }
    return !foundTracks;
}
