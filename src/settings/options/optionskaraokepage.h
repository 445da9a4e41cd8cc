#pragma once
// Fonts and colours of the karaoke text and of the chord symbols shown with
// it: two blocks of the same shape, each written into the working store as
// soon as its font or colour dialog is confirmed.
#include "settings/options/optionspage.h"

#include <cstdint>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class TFontV6Dlg;

class TOption_Karaoke_Frame : public TOptionsPage {
    Q_OBJECT
public:
    TOption_Karaoke_Frame(QWidget *parent, TOptionsWork &work);

    void InitPage() override;
    void LoadFromWork() override;

    // The colour dialog, set by the program: true when a colour ($00BBGGRR) was chosen.
    static std::function<bool(QWidget *anchor, uint32_t &colour)> PickColour;
    // Stands in for the font dialog's modal run (tests).
    static std::function<int(TFontV6Dlg &)> RunFontDialog;

    // One block: the settings from Base (face, size x 6, bold, italic,
    // underline, text colour + 6, background + 7).
    struct TBlock {
        int32_t Base = 0;
        QGroupBox *Box = nullptr;
        QLabel *SchriftLabel, *FarbeLabel, *BeispielLabel, *HintergrundLabel, *FontLabel, *SizeLabel, *StyleLabel;
        QLabel *StaticText, *SizeText, *StyleText, *Sample;
        QWidget *TextColor, *Background;
        QPushButton *FontBttn, *FontColorBttn, *BackGroundColorBttn;
    };
    TBlock Karaoke, Chord;

    void FontBttnClick() { EditFont(Karaoke); }
    void FontColorBttnClick() { EditColour(Karaoke, 6); }
    void BackGroundColorBttnClick() { EditColour(Karaoke, 7); }
    void ChordFontBttnClick() { EditFont(Chord); }
    void ChordFontColorBttnClick() { EditColour(Chord, 6); }
    void ChordBackGroundColorBttnClick() { EditColour(Chord, 7); }

private:
    void BuildBlock(TBlock &block, int32_t base, const char *prefix);
    void ShowBlock(TBlock &block);
    void EditFont(TBlock &block);
    void EditColour(TBlock &block, int32_t offset);

    TConfigFile *store_ = nullptr;
};
