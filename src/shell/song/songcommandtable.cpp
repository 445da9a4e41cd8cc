// The song window's command table: the commands it runs for the main
// window's menus, each with its text, its handler (the bar commands of the
// window, the song commands of TSongCommands) and when it may run.
#include "shell/song/songform.h"

#include "document/song.h"
#include "scoreeditor/forms/scoreform.h"
#include "shell/song/songcommands.h"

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

} // namespace

std::span<const TCommandText> SongWindowCommandTexts()
{
    return SongCommandTexts;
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
    const THandler handlers[] = {
        {"CopyMenu", bars("CopyMenu"), [this] { return CopyEnabled(); }},
        {"DeleteCopyMenu", bars("DeleteCopyMenu"), [this] { return CopyEnabled(); }},
        {"InsertMenu", bars("InsertMenu"), [this] { return PasteEnabled(); }},
        {"DeleteBarsMenu", bars("DeleteBarsMenu"), {}},
        {"InsertEmptyBarsMenu", bars("InsertEmptyBarsMenu"), {}},
        {"ChangeBarStyleMenu", bars("ChangeBarStyleMenu"), {}},
        {"InsertBeatsMenu", bars("InsertBeatsMenu"), {}},
        {"DeleteBeatsMenu", bars("DeleteBeatsMenu"), {}},
        {"Tonart", [this] { songCommands_.SetInitialKey(); }, {}},
        {"TonartInsert", [this] { songCommands_.InsertKeyChange(); }, {}},
        {"TonartDelete", [this] { songCommands_.DeleteKeyChange(); }, {}},
        {"GlobalesTranspose", [this] { songCommands_.TransposeSong(); }, {}},
        {"Change_ppQ_Menu", [this] { songCommands_.ChangeResolutionCommand(); }, {}},
        {"ArrangelschenMenu", [this] { songCommands_.DeleteArrangement(); }, {}},
        {"LayoutDelete", [this] { songCommands_.DeleteArrangement(); }, {}},
        {"Songanalyser", [this] { songCommands_.RunSongAnalyser(); }, {}},
        {"Guitarchords", [this] { songCommands_.AddGuitarChords(); }, {}},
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
            if (handler.Id == text.Id)
                commands.push_back({text.Id, text.TextId, handler.Run, handler.Enabled});
    return TCommandTable(std::move(commands));
}

bool TSongForm::SongCommand(const std::string &name)
{
    commandTaken_ = true;
    return commands_.Run(name) && commandTaken_;
}

