#pragma once
// The lyrics text tool window: a memo for the text the score editor places
// syllable by syllable, a font choice for the text kind, a menu that copies
// the song's karaoke text or a verse of the track into the memo, and buttons
// to take the text over, undo the last syllable, insert automatically, load,
// save, help and close. It decides nothing: every action goes to its owner
// through OnBttnMessage (tool 0, the action's number); the owner fills the
// captions, the font box and the menu's states.
#include "controls/panels/toolformbase.h"

#include <array>
#include <cstdint>
#include <string>

class QMenu;
class QPlainTextEdit;
class TC2_ComboBox;
class TC2_SpeedBttn;
class TPrintSectionData;

// The action numbers the window reports.
enum TTextToolAction : int {
    ttaTake = 1,
    ttaUndoLyric = 2,
    ttaAutoInsert = 3,
    ttaLoad = 4,
    ttaSave = 5,
    ttaClose = 6,
    ttaFontFirst = 7,   // font box items 0..3: 7..10
    ttaKaraokeText = 20,
    ttaVerseFirst = 21,   // verses 1..5: 21..25
};

class TScoreTextToolDlg : public TToolFormBaseDlg {
    Q_OBJECT
public:
    explicit TScoreTextToolDlg(QWidget *owner);

    static constexpr int SplitterMin = 100, SplitterMax = 300, SplitterDefault = 198;

    QPlainTextEdit *TextMemo = nullptr;
    QWidget *SplitterPanel = nullptr;
    TC2_SpeedBttn *TakeTextBtn = nullptr;
    TC2_SpeedBttn *UndoLyricsBtn = nullptr;
    TC2_ComboBox *FontComboBox = nullptr;
    TC2_SpeedBttn *AutoInsertBtn = nullptr;
    TC2_SpeedBttn *ReadBackBtn = nullptr;
    TC2_SpeedBttn *LoadTxtBtn = nullptr;
    TC2_SpeedBttn *SaveTxtBtn = nullptr;
    TC2_SpeedBttn *HelpBtn = nullptr;
    TC2_SpeedBttn *CloseTextEditorBttn = nullptr;
    QMenu *FontPopupMenu = nullptr;
    QAction *KaraoketextMenu = nullptr;
    std::array<QAction *, 5> StropheMenus{};

    // Cleared while one of the window's file dialogs runs: the owner keeps it open.
    bool CloseAllowed = true;

    void SetPrintSection(TPrintSectionData *section) { printSection_ = section; }
    TPrintSectionData *PrintSection() const { return printSection_; }
    // The splitter's top at y: the buttons below it, the memo above, the window around them.
    void LayoutForSplitter(int y);
    // The buttons and the font box as wide as their texts, grown with the font.
    void ArrangeButtonRow();
    int SplitterTop() const;
    // The window's text kind (1 karaoke, 2 lyric line, 3 chords, 4 accordion
    // karaoke, 5 the free-text font), its font from the print section, the caption.
    void SetTextKind(const std::string &caption, const std::string &fontName, TPrintSectionData *section, int kind,
                     int lyricLine = 1);
    int TextKind() const { return textKind_; }
    const std::string &GetFontName() const { return fontName_; }
    int32_t GetFontSize() const { return fontSize_; }
    // The font box's choice (item 0..3) as a user makes it.
    void FontComboBoxChange();

signals:
    // The splitter was released at its top (the owner stores it).
    void SplitterMoved(int top);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Report(int action);
    void SetMemoFont(const std::string &face, int points);
    // A key typed into the memo: true when the window took it.
    bool MemoKey(QKeyEvent &key);

    TPrintSectionData *printSection_ = nullptr;
    int textKind_ = 1;
    std::string fontName_;
    int32_t fontSize_ = 0;
    std::string memoFace_;
    bool splitterDrag_ = false;
    int splitterGrab_ = 0;
};

// The fixed character an accordion text takes for Shift with a key of the
// number row or of comma, minus or period, by the key's place (0: another key).
char AccordionShiftedChar(int qtKey, uint32_t nativeScanCode);
