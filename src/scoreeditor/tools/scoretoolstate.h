#pragma once
// The tool choices of the score editor: what an open song keeps of them (the
// checked buttons of the tool boxes and the last tool of every tool group),
// the form's own tool fields (the tool the repeat command runs again, the
// note-value flag of step input) and the places of the five tool boxes.
#include <array>
#include <cstdint>

class TConfigFile;

// Kept in memory with an open song; restored when a song is attached to the
// score editor form. Buttons count from 1; 0 is a strip never used.
struct TScoreToolState {
    static constexpr int GroupCount = 9;

    uint8_t ScoreWorkMode = 0;        // the editor's work mode at the last save (1 select)
    uint8_t ScoreViewIsPage = 0;      // 1 page editor, 0 line editor
    int32_t NoteValueButton = 0;      // Bttns_Noten
    int32_t NoteHeadButton = 0;       // Bttns_Notenkopf
    int32_t VoiceButton = 0;          // StimmenToolBttn
    int32_t ToolGroup = 0;            // ToolWahlBttn, 1..9
    std::array<int32_t, GroupCount> ToolGroupButtons{};   // MultiToolBttn's last button per group
    int32_t PushPullButton = 0;       // AkkordeonTool
    int32_t SecondBellowsButton = 0;  // AkkordeonToolSecond
    int32_t TextWindowLeft = -1;      // lyrics text tool window; -1 without a stored place
    int32_t TextWindowTop = -1;

    // The remembered button of a group 1..9; 0 for another group.
    int32_t GroupButton(int group) const
    {
        return group >= 1 && group <= GroupCount ? ToolGroupButtons[size_t(group - 1)] : 0;
    }
    void SetGroupButton(int group, int32_t button)
    {
        if (group >= 1 && group <= GroupCount)
            ToolGroupButtons[size_t(group - 1)] = button;
    }
    bool operator==(const TScoreToolState &) const = default;
};

// The kind of the last tool the repeat command can run again.
enum TRepeatToolKind : uint8_t {
    rtkNone = 0,
    rtkMarkedNotes = 1,      // MultiToolBttn1
    rtkArticulation = 2,     // tool group 4 with marked notes
    rtkGrace = 3,            // tool group 5
    rtkNoteHead = 4,         // Bttns_Notenkopf with marked notes
    rtkVoice = 5,            // StimmenToolBttn with marked notes
    rtkPushPull = 6,         // AkkordeonTool
    rtkSecondBellows = 7,    // AkkordeonToolSecond
    rtkChordSpelling = 8,    // Bttns_Text button 9
    rtkBellowsRow4 = 9,      // AkkordeonTool4
    rtkBellowsRow3 = 10,     // AkkordeonTool3
};

// The score editor form's own tool fields.
struct TScoreToolFields {
    uint8_t KeepInsertFeedback = 0;   // second argument of SelectTool; step input keeps the feedback
    uint8_t MultiToolKind = rtkNone;  // TRepeatToolKind of the last tool
    int32_t MultiToolButton = -1;     // its button; -1 nothing to repeat
    uint8_t MultiToolPlaced = 0;      // the group handler placed MultiToolBttn itself
    uint8_t SavedWorkMode = 0;        // kept by the keyboard while a temporary mode runs
    uint8_t TextKind = 0;             // the editors' lyric line kind, copied by SaveToolState
};

// The five tool boxes of the tool panel, in the order of their settings.
enum TScoreToolBox : int { stbNoten = 0, stbDiv = 1, stbText = 2, stbGrafik = 3, stbDynamik = 4 };
inline constexpr int ScoreToolBoxCount = 5;

struct TScoreToolBoxPlace {
    bool Open = true;
    int32_t Left = 0;
    bool operator==(const TScoreToolBoxPlace &) const = default;
};
using TScoreToolBoxPlaces = std::array<TScoreToolBoxPlace, ScoreToolBoxCount>;

// The boxes' open states and lefts from the settings store, with their
// defaults (lefts 1, 50, 100, 150, 200 + 200). A stored left is used as it
// was stored: the Multi-Tool's offset of 200 applies to its default only, so
// the box does not drift at every start.
TScoreToolBoxPlaces ReadScoreToolBoxPlaces(TConfigFile &settings);
// The lefts of the boxes that are shown (the form's close).
void StoreScoreToolBoxLefts(TConfigFile &settings, const TScoreToolBoxPlaces &places,
                            const std::array<bool, ScoreToolBoxCount> &shown);
// The open state of every box (after a box was opened, closed or moved).
void StoreScoreToolBoxOpen(TConfigFile &settings, const TScoreToolBoxPlaces &places);
