#pragma once
// The fonts of the eighteen text classes of a printed score, one row each
// (face, shown size, style letters, lyric line spacing), each changed
// through the font dialog; lyric lines 2 to 5 join the group of the line
// above until they are set. In arrangement mode the working section takes
// each choice at once; in settings mode the store does, and the page also
// shows the free track text's and free text's alignment, colour and frame.
#include "settings/scoreoptionpage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TConfigFile;
class TFontV6Dlg;
class TWOX_Canvas;
struct TRect;

class TScoreOption_Schriften_Frame : public TScoreOptionPage {
    Q_OBJECT
public:
    TScoreOption_Schriften_Frame(QWidget *parent, TScoreOptionsWork &work);

    static constexpr int RowCount = 18;

    // One class's font: face, stored size, style bits, spacing (-1: none).
    struct TFontValue {
        std::string Face;
        int32_t Size = 0;
        uint8_t Style = 0;
        int32_t Spacing = -1;
    };

    void InitPage() override;
    void LoadFromSection() override;
    void RestrictForTapePanel() override;
    void LoadFromConfig(TConfigFile *store);
    void SaveToConfig();

    // The font of row slot (lyric line k is slot k + 3) as the page holds it.
    TFontValue Value(int slot);
    // Runs the font dialog for a row's button; true when confirmed.
    bool EditRow(int slot);
    void EditLyricLine(int line);
    void ClearLyricLine(int line);
    void GlobalFontBttnClick();
    void ResetBttnClick();

    // Stands in for the font dialog's modal run (tests).
    static std::function<int(TFontV6Dlg &)> RunFontDialog;
    // The colour dialog of the free texts, set by the program options that
    // host the page in settings mode: true when a colour ($00BBGGRR) was chosen.
    static std::function<bool(QWidget *anchor, uint32_t &colour)> PickColour;
    void C2_TextBttn17Click();
    void C2_TextBttn16Change();

    QGroupBox *SchriftenGroupBox, *freierSpurtextBox, *freierTextBox;
    QLabel *FontLabel, *SizeLabel, *StyleLabel, *AbstandLabel;
    QListWidget *FontListBox;
    std::array<QToolButton *, 14> TextBttns{};     // C2_TextBttn1 .. 14
    std::array<QToolButton *, 4> PlusStrBttns{};   // lyric lines 2 .. 5
    std::array<QToolButton *, 4> MinusStrBttns{};
    QPushButton *GlobalFontBttn, *ResetBttn;
    QLabel *AusrichtungTrackTextLabel, *AusrichtungFreeTextLabel;
    QToolButton *LeftBttn, *CenterBttn, *RightBttn, *FreeLeftBttn, *FreeCenterBttn, *FreeRightBttn;
    QCheckBox *TextFrameCheck, *FreeTextFrameCheck;
    QLabel *TextColorLabel, *FreeTextColorLabel;
    QWidget *TextColor, *FreeTextColor;   // panels in the colour
    QToolButton *C2_TextBttn17, *C2_TextBttn16;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The rows' step, which the buttons beside them keep at every font size.
    int RowStep() const;
    // The list's height, the buttons and the header's columns for the step.
    void FitRows();
    void SetValue(int slot, const TFontValue &value);
    bool LineSet(int line);
    void SetLineSet(int line, bool set);
    std::string GlobalFace();
    bool RunDialog(TFontV6Dlg &dialog, const QString &caption, QWidget *anchor);
    void SetRow(int row, const TFontValue &value);
    void FillRows();
    void FillLyricRows();
    void SetAlignment(int id, QToolButton *left, QToolButton *centre, QToolButton *right);
    void EditColour(int32_t id, QWidget *panel, QToolButton *button);
    static void ShowColour(QWidget *panel, uint32_t colour);

    QWidget *header_ = nullptr;
    QGridLayout *rowButtons_ = nullptr;
    TConfigFile *store_ = nullptr;
    bool settingsMode_ = false;
    std::array<QString, RowCount> labels_;
};

// Where a column (0 label .. 4 spacing) of a font row starts, for rows of
// the height.
int FontRowColumn(int column, int rowHeight);
// One row of the font list as the list draws it.
void DrawFontRow(TWOX_Canvas &canvas, const TRect &rect, const QString &text, bool last, const QPalette &palette);
