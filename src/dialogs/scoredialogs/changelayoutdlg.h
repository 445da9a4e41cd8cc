#pragma once
// The layout change dialog: a stored layout preset of Layout.ini compared
// with the layout of the shown arrangement, each differing value listed as
// its key, the current value, an arrow and the preset's value, checked. The
// caller takes the checked lines over as one undo step; the dialog changes
// nothing. Every preset is compared on a fresh copy of the arrangement's
// layout, so a value a preset leaves out is no change; the comment lines a
// preset brings are the song's own (its tempo, no bare labels), and a line
// in the music font is listed with its signs.
#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class TC2_ComboBox;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TLayoutPresetFile;
class TScoreData;
class TTapeSong;

struct TPresetLayout;

// The score's preset values with the key lines applied over them (the
// System lines to its first staff's values); with the song, the comment
// lines made the song's own (FinishTakenHead).
TPresetLayout LayoutWithLines(const TScoreData &score, const std::vector<std::string> &lines,
                              const TTapeSong *song = nullptr);

class TChangeLayoutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChangeLayoutDlg(QWidget *owner = nullptr);

    // The layout of the song's arrangement (none: the comment lines as the presets hold them).
    void Setup(const TScoreData &target, TLayoutPresetFile &presets, const TTapeSong *song = nullptr);
    // The preset key lines of the checked entries, in list order.
    std::vector<std::string> CheckedLines() const;

    TC2_WOXGroupBox *LayoutGroupBox, *ListGroupBox;
    TC2_ComboBox *LayoutComboBox;
    QListWidget *LayoutDataCheckList;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void LayoutComboBoxChange();

private:
    const TScoreData *target_ = nullptr;
    const TTapeSong *song_ = nullptr;
    TLayoutPresetFile *presets_ = nullptr;
    std::vector<std::string> lines_;   // the preset's key line of each entry
};
