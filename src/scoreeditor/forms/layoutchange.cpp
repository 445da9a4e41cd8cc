// The score form's layout change: the checked values of a stored preset
// into the shown arrangement's page set-up, print section and first staff,
// one undo step that the score options share. The comment lines a preset
// brings are made the song's own (its tempo, no bare labels).
#include "scoreeditor/forms/scoreform.h"

#include "dialogs/scoredialogs/changelayoutdlg.h"
#include "document/song.h"
#include "editing/scoreoptionsrecord.h"
#include "editing/songedit.h"
#include "layout/layoutpresets.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/scorepresets.h"
#include "scoreeditor/forms/scoreeditorform.h"

std::function<int(TChangeLayoutDlg &)> TScoreForm::RunLayoutDialog;

namespace {

constexpr int32_t LayoutChangeText = 6300;

void PutFirstStaff(const TPresetTrackValues &values, TPrintTrackObject &staff)
{
    staff.ActiveOffsets = {values.yFirst, values.yNext, values.ySec, values.yText, values.yChord};
    staff.yDruckBDelta = values.yDruckBDelta;
    staff.HarmChordBassDelta = values.HarmChordBassDelta;
    staff.Lyrics = values.Lyrics;
    staff.Chords = values.Chords;
    staff.Strophen = values.Strophen;
    staff.GlobSymb = values.GlobSymb;
    staff.FromMeta = values.FromMeta;
    staff.Volten = values.Volten;
    staff.GitCH = values.GitCH;
}

}  // namespace

bool TScoreForm::ChangeLayout()
{
    const int arrangement = CurrentArrangement();
    const TScoreData *score = CurrentScoreData();
    if (!song_ || !score || arrangement < 0)
        return false;
    TLayoutPresetFile presets = TLayoutPresetFile::Program();
    TChangeLayoutDlg dialog(this);
    dialog.Setup(*score, presets, song_);
    if ((RunLayoutDialog ? RunLayoutDialog(dialog) : dialog.exec()) != 1)
        return false;
    const std::vector<std::string> lines = dialog.CheckedLines();
    if (lines.empty())
        return false;
    const TPresetLayout layout = LayoutWithLines(*score, lines, song_);
    auto changed = TScoreData::CreateCopy(*score);
    ApplyPresetLayout(layout, *changed);
    if (layout.FirstTrack && changed->PrintSection && changed->PrintSection->PrintTrackList->Count() > 0)
        PutFirstStaff(*layout.FirstTrack, *changed->PrintSection->PrintTrackList->Track(0));
    auto infos = changed->LineList ? TLineInfoList::CreateCopy(*changed->LineList) : std::make_unique<TLineInfoList>();
    TSongEdit edit(*song_, LayoutChangeText);
    TakeOverScoreOptions(edit, arrangement, std::move(changed->PrintSection), std::move(infos), PageValuesOf(*changed));
    return edit.Commit();
}
