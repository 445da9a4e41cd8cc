/*
 * Carries layout values between a score and the layout preset file. PresetLayoutOf gathers page
 * geometry, print-section values and the first print track's values into a TPresetLayout, and
 * ApplyPresetLayout writes page and section back into a score. Tables of member pointers name the
 * matching fields once for both directions, so saving and loading cannot drift apart for them. The
 * load, save and default functions combine these two steps with the file's own calls.
 */
#include "layout/scorepresets.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"

namespace {

using S = TPrintSectionData;
using F = TPresetSectionValues;

// The section's font triples and the preset's fonts, pair by pair.
struct TFontPair {
    // One preset font stands for three separate section fields; these pointers say which ones
    // belong together.
    TPresetFont F::*Preset;
    std::string S::*Name;
    uint8_t S::*Style;
    int32_t S::*High;
};
// The lyric fonts are missing here because they live in arrays and are copied by index in both
// directions.
constexpr TFontPair FontPairs[] = {
    {&F::MT, &S::MTFontName, &S::MTStyle, &S::MTHigh},       {&F::K, &S::KFontName, &S::KStyle, &S::KHigh},
    {&F::TkN, &S::TkNFontName, &S::TkNStyle, &S::TkNHigh},   {&F::C, &S::CFontName, &S::CStyle, &S::CHigh},
    {&F::L, &S::LFontName, &S::LStyle, &S::LHigh},           {&F::PN, &S::PNFontName, &S::PNStyle, &S::PNHigh},
    {&F::TNr, &S::TNrFontName, &S::TNrStyle, &S::TNrHigh},   {&F::FTkT, &S::FTkTFontName, &S::FTkTStyle, &S::FTkTHigh},
    {&F::FT, &S::FTFontName, &S::FTStyle, &S::FTHigh},       {&F::FSet, &S::FSetFont, &S::FSetStyle, &S::FSetHigh},
    {&F::Harm, &S::HarmFontName, &S::HarmStyle, &S::HarmHigh}, {&F::MHE, &S::MHEFontName, &S::MHEStyle, &S::MHEHigh},
    {&F::TAB, &S::TABFontName, &S::TABStyle, &S::TABHigh},
};

// Both sides share the type T, so a pair of fields with different types does not compile instead
// of being converted silently.
template <class T> struct TFieldPair {
    T F::*Preset;
    T S::*Section;
};
// A field listed in these tables is both saved and restored. One that is in no table and not
// copied by hand below keeps the score's own value when a preset is applied.
constexpr TFieldPair<int32_t> IntPairs[] = {
    {&F::FirstHH, &S::FirstHH},     {&F::NextHH, &S::NextHH},         {&F::FoodHigh, &S::FoodHigh},
    {&F::SpaceTop, &S::SpaceTop},   {&F::SpaceBottom, &S::SpaceBottom}, {&F::yToNextSys, &S::yToNextSys},
    {&F::BarsPLine, &S::BarsPLine},
};
constexpr TFieldPair<uint8_t> BytePairs[] = {
    {&F::TitelAllign, &S::TitelAllign}, {&F::NumTyp, &S::NumTyp},   {&F::NotSpace, &S::NotSpace},
    {&F::NoteBest, &S::NoteBest},       {&F::NoteMin, &S::NoteMin},
};
constexpr TFieldPair<std::string> TextPairs[] = {
    {&F::TeL1, &S::TeL1}, {&F::TeL2, &S::TeL2}, {&F::TeR1, &S::TeR1}, {&F::TeR2, &S::TeR2},
    {&F::PageString, &S::PageString}, {&F::Fooder, &S::Fooder},
};
constexpr TFieldPair<double> RealPairs[] = {
    {&F::NotSize, &S::NotSize}, {&F::LineW, &S::LineW}, {&F::BarLW, &S::BarLW},
    {&F::NeckLW, &S::NeckLW},   {&F::BeamH, &S::BeamH}, {&F::PressH, &S::PressH},
};
constexpr TFieldPair<bool> FlagPairs[] = {
    {&F::TeL1WOXF, &S::TeL1WOXF},   {&F::TeL2WOXF, &S::TeL2WOXF},     {&F::PageNumOn, &S::PageNumOn},
    {&F::Schlussl, &S::Schlussl},   {&F::FreeLDiv, &S::FreeLDiv},     {&F::NumFrame, &S::NumFrame},
    {&F::NEasy, &S::NEasy},         {&F::NGroup, &S::NGroup},         {&F::NBInBeam, &S::NBInBeam},
    {&F::NSplit3, &S::NSplit3},     {&F::NDouble, &S::NDouble},       {&F::SwingOn, &S::SwingOn},
    {&F::NEasy_Half, &S::NEasy_Half}, {&F::NEasy_P4B, &S::NEasy_P4B}, {&F::NEasy_P4O, &S::NEasy_P4O},
    {&F::NEasy_4M, &S::NEasy_4M},   {&F::NEasy_8M, &S::NEasy_8M},     {&F::NGroup_2B, &S::NGroup_2B},
    {&F::NBInMid, &S::NBInMid},     {&F::NBInStart, &S::NBInStart},   {&F::AllaBreveOn, &S::AllaBreveOn},
    {&F::TFirstPage, &S::TFirstPage}, {&F::TNextPage, &S::TNextPage}, {&F::TAllways, &S::TAllways},
    {&F::EndRound, &S::EndRound},   {&F::EndAllays, &S::EndAllays},   {&F::StartOpen, &S::StartOpen},
    {&F::GroupAllways, &S::GroupAllways},
};

// The array is taken by reference, so its length N comes from the table and a new pair needs no
// other change.
template <class T, size_t N> void ToPreset(const TFieldPair<T> (&pairs)[N], const S &section, F &preset)
{
    for (const auto &p : pairs)
        preset.*p.Preset = section.*p.Section;
}

template <class T, size_t N> void ToSection(const TFieldPair<T> (&pairs)[N], const F &preset, S &section)
{
    for (const auto &p : pairs)
        section.*p.Section = preset.*p.Preset;
}

}  // namespace

// The score must have a print section, as it is dereferenced without a test.
TPresetLayout PresetLayoutOf(const TScoreData &score)
{
    TPresetLayout layout;
    // The values are given by position, so their order has to follow the page type: paper, size,
    // layout, orientation, then the margins top, bottom, left, right.
    layout.Page = {score.PT, score.PWith, score.PHeight, score.Layout, score.Portrait,
                   score.TM, score.BM, score.LM, score.RM};
    const S &s = *score.PrintSection;
    F &p = layout.Section;
    ToPreset(IntPairs, s, p);
    ToPreset(BytePairs, s, p);
    ToPreset(TextPairs, s, p);
    ToPreset(RealPairs, s, p);
    ToPreset(FlagPairs, s, p);
    for (const TFontPair &f : FontPairs)
        p.*f.Preset = {s.*f.Name, s.*f.Style, s.*f.High};
    // The section counts lyric lines from 0 and the preset from 1: index 0 goes to entry 1, index
    // 4 to entry 5. Entry 0 is not written here.
    for (size_t i = 0; i < 5; ++i) {
        p.SL[i + 1] = {s.SLFontNameArray[i], s.SLStyleArray[i], s.SLHighArray[i]};
        p.SLFactor[i + 1] = s.SLFactorArray[i];
        p.SLIsSet[i + 1] = s.SLIsSetArray[i];
    }
    // Only the first print track is represented. A score without print tracks leaves FirstTrack as
    // it was constructed.
    if (s.PrintTrackList && s.PrintTrackList->Count() > 0) {
        const TPrintTrackObject &t = *s.PrintTrackList->Track(0);
        const TTrackOffsets &o = t.ActiveOffsets;
        layout.FirstTrack = TPresetTrackValues{o[0],     o[1],     o[2],       o[3],       o[4],
                                               t.yDruckBDelta, t.HarmChordBassDelta, t.Lyrics, t.Chords,
                                               t.Strophen, t.GlobSymb, t.FromMeta, t.Volten, t.GitCH};
    }
    return layout;
}

// Overwrites page geometry and section values, and needs a print section like PresetLayoutOf.
// FirstTrack is not used, so the score's print tracks keep their values.
void ApplyPresetLayout(const TPresetLayout &layout, TScoreData &score)
{
    score.PT = layout.Page.PT;
    score.PWith = layout.Page.PWith;
    score.PHeight = layout.Page.PHeight;
    score.Layout = layout.Page.Layout;
    score.Portrait = layout.Page.Portrait;
    score.TM = layout.Page.TM;
    score.BM = layout.Page.BM;
    score.LM = layout.Page.LM;
    score.RM = layout.Page.RM;
    S &s = *score.PrintSection;
    const F &p = layout.Section;
    ToSection(IntPairs, p, s);
    ToSection(BytePairs, p, s);
    ToSection(TextPairs, p, s);
    ToSection(RealPairs, p, s);
    ToSection(FlagPairs, p, s);
    for (const TFontPair &f : FontPairs) {
        s.*f.Name = (p.*f.Preset).Name;
        s.*f.Style = (p.*f.Preset).Style;
        s.*f.High = (p.*f.Preset).High;
    }
    // Undoes the shift by one made when gathering: preset entry 1 returns to array index 0.
    for (size_t i = 0; i < 5; ++i) {
        s.SLFontNameArray[i] = p.SL[i + 1].Name;
        s.SLStyleArray[i] = p.SL[i + 1].Style;
        s.SLHighArray[i] = p.SL[i + 1].High;
        s.SLFactorArray[i] = p.SLFactor[i + 1];
        s.SLIsSetArray[i] = p.SLIsSet[i + 1];
    }
    // Comes last so that the pages are laid out anew with the complete set of new values, not a
    // mixture of old and new.
    score.RelayoutPages();
}

// The layout is filled from the score before the file is read, so whatever the load leaves alone
// goes back into the score unchanged. The record is passed to the file only.
void LoadLayoutPreset(TLayoutPresetFile &file, int n, TScoreData &score, TLayoutSystemValues &record)
{
    TPresetLayout layout = PresetLayoutOf(score);
    file.LoadLayoutPreset(n, layout, record);
    ApplyPresetLayout(layout, score);
}

// The score is only read. The file receives section, first track and page as separate arguments,
// with append and n passed on as given.
void SaveLayoutPreset(TLayoutPresetFile &file, const std::string &name, bool append, int n,
                      const TScoreData &score)
{
    const TPresetLayout layout = PresetLayoutOf(score);
    file.SaveLayoutPreset(name, append, n, layout.Section, layout.FirstTrack, layout.Page);
}

void InitDefaultLayout(TLayoutPresetFile &file)
{
    // A temporary score, built from the settings defaults with a note-size factor of 1.0, supplies
    // the values; no open score is involved.
    const TScoreData score(5);
    file.InitDefaultLayout(PresetLayoutOf(score));
}
