// The song window's command table: the commands it runs for the main
// window's menus, each with its text, its handler (the bar commands of the
// window, the song commands of TSongCommands) and when it may run, asked
// of the view and the panel it shows whenever the main window asks.
#include "shell/song/songform.h"

#include "document/song.h"
#include "scoreeditor/forms/scoreform.h"
#include "shell/song/songcommands.h"
#include "shell/song/songscoreview.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// The style-section editor has something to edit.
bool HasStyleSectionList(const TTapeSong &song)
{
    return song.HasStyleSections && song.StyleSections;
}

constexpr TCommandText SongCommandTexts[] = {
    // The bar commands of the Edit menu.
    {"CopyMenu", 1104}, {"DeleteCopyMenu", 1105}, {"InsertMenu", 1106}, {"DeleteBarsMenu", 1107},
    {"InsertEmptyBarsMenu", 1108}, {"ChangeBarStyleMenu", 1109}, {"InsertBeatsMenu", 1110},
    {"DeleteBeatsMenu", 1111},
    // The commands on the whole song.
    {"Tonart", 1114}, {"TonartInsert", 1115}, {"TonartDelete", 1116}, {"GlobalesTranspose", 1117},
    {"Change_ppQ_Menu", 1143}, {"ArrangelschenMenu", 1156}, {"LayoutDelete", 1156},
    // The Tools menu's analysers and chord tools.
    {"Songanalyser", 1131}, {"Guitarchords", 1132}, {"ScanforBrindoChords", 1138}, {"MIDIAnalyserMenu", 1142},
    {"CASMPlayer", 1141}, {"CASMEditor", 1140},
    {"FindInScore", 15766},
};

// The Edit menu's items whose captions name what they act on.
constexpr std::string_view NamedBarItems[] = {"CopyMenu",       "DeleteCopyMenu",  "InsertMenu",     "InsertEmptyBarsMenu",
                                              "DeleteBarsMenu", "InsertBeatsMenu", "DeleteBeatsMenu"};

} // namespace

std::span<const TCommandText> SongWindowCommandTexts()
{
    return SongCommandTexts;
}

TSongForm::TBarMenuState TSongForm::BarMenus() const
{
    // What the bar items act on: the song's bars (mode 1), a range of the
    // current part (2), the score's bars (3), or nothing (0).
    TBarMenuState state;
    int panel = view_ ? view_->ActivePanel() : apNone;
    // The tape view acts on its arrangement until another panel is made active.
    if (panel == apNone && TapeView())
        panel = apArrangement;
    switch (panel) {
    case apArrangement:
    case apGlobalCtrl:
        state = {1, true, true, true, true};
        break;
    case apNoteEditor:
        state = {2, true, false, true, true};
        break;
    case apBand:
        state = {1, true, false, true, false};
        break;
    case apScoreView:
    case apScorePanel: {
        bool hasBars = false, several = false;
        const bool whole = GetBarSelectionState(hasBars, several);
        state.Mode = whole ? 1 : 3;
        // Bars of a score are inserted or deleted where bars are marked; the
        // score view changes beats of the marked staves, the tape view's
        // score panel those of the whole song.
        state.Bars = hasBars;
        state.BarStyle = ScoreView() && ScoreView()->FullScoreStaffSelection();
        state.Beats = ScoreView() ? hasBars : whole;
        break;
    }
    default:
        break;
    }
    return state;
}

bool TSongForm::ChordToolsEnabled() const
{
    // The chord tools work on the song's chords: in the tape view for the
    // current part or the score panel beside it.
    const TTapeSong &song = Song();
    if (song.ChordList.Count() == 0)
        return false;
    if (ScoreView())
        return true;
    const TPart *last = nullptr;
    return TapeView() && (SplitKind(song.ViewState) == 3 || song.CountSelectedParts(last) > 0);
}

TCommandTable TSongForm::MakeCommandTable()
{
    // Each command's handler and, where it does not always run, when it may.
    struct THandler {
        std::string_view Id;
        std::function<void()> Run;
        std::function<bool()> Enabled;
    };
    // A bar command says whether it found bars (or a beat position) to act on.
    auto bars = [this](const char *id) { return [this, id] { commandTaken_ = BarCommand(id); }; };
    // The score view shows an arrangement after the full score.
    auto deletable = [this] {
        const int index = CurrentArrangement();
        return ScoreView() && !Playing() && index > 0 && index < Song().ArrangeList.Count();
    };
    const THandler handlers[] = {
        {"CopyMenu", bars("CopyMenu"), [this] { return CopyEnabled(); }},
        {"DeleteCopyMenu", bars("DeleteCopyMenu"), [this] { return CopyEnabled(); }},
        {"InsertMenu", bars("InsertMenu"), [this] { return PasteEnabled(); }},
        {"DeleteBarsMenu", bars("DeleteBarsMenu"), [this] { return BarMenus().Bars; }},
        {"InsertEmptyBarsMenu", bars("InsertEmptyBarsMenu"), [this] { return BarMenus().Bars; }},
        {"ChangeBarStyleMenu", bars("ChangeBarStyleMenu"), [this] { return BarMenus().BarStyle; }},
        {"InsertBeatsMenu", bars("InsertBeatsMenu"), [this] { return BarMenus().Beats; }},
        {"DeleteBeatsMenu", bars("DeleteBeatsMenu"), [this] { return BarMenus().Beats; }},
        {"Tonart", [this] { songCommands_.SetInitialKey(); }, {}},
        {"TonartInsert", [this] { songCommands_.InsertKeyChange(); }, [this] { return BarMenus().Keys; }},
        {"TonartDelete", [this] { songCommands_.DeleteKeyChange(); }, [this] { return BarMenus().Keys; }},
        {"GlobalesTranspose", [this] { songCommands_.TransposeSong(); }, {}},
        {"Change_ppQ_Menu", [this] { songCommands_.ChangeResolutionCommand(); }, {}},
        // The full score (the first arrangement) is never deleted.
        {"ArrangelschenMenu", [this] { songCommands_.DeleteArrangement(); }, deletable},
        {"LayoutDelete", [this] { songCommands_.DeleteArrangement(); }, deletable},
        {"Songanalyser", [this] { songCommands_.RunSongAnalyser(); }, {}},
        {"Guitarchords", [this] { songCommands_.AddGuitarChords(); }, [this] { return ChordToolsEnabled(); }},
        {"ScanforBrindoChords", [this] { songCommands_.ScanBrindoChords(); }, {}},
        {"MIDIAnalyserMenu", [this] { songCommands_.RunMidiAnalyser(); }, {}},
        {"CASMPlayer", [this] { songCommands_.RunStylePlayer(); }, {}},
        {"CASMEditor", [this] { songCommands_.EditCasm(); }, [this] { return HasStyleSectionList(Song()); }},
        {"FindInScore", [this] { songCommands_.FindInScore(); },
         [this] {
             const TScoreForm *score = ScoreFormOf(view_.get());
             return score && score->EditorForm() && !Playing();
         }},
    };
    std::vector<TCommand> commands;
    for (const TCommandText &text : SongCommandTexts)
        for (const THandler &handler : handlers)
            if (handler.Id == text.Id) {
                commands.push_back({text.Id, text.TextId, handler.Run, handler.Enabled});
                // The Edit menu's bar items name what they act on.
                if (std::find(std::begin(NamedBarItems), std::end(NamedBarItems), text.Id) != std::end(NamedBarItems))
                    commands.back().Caption = [this, id = text.Id] { return BarCaption(id); };
            }
    return TCommandTable(std::move(commands));
}

bool TSongForm::SongCommand(const std::string &name)
{
    commandTaken_ = true;
    return commands_.Run(name) && commandTaken_;
}

