#pragma once
// The title group of page 4 of the score options and of the program
// options: title lines and their alignment, the comment lines left and
// right, the following pages' header, the footer and the page label. The
// two left comment lines can be written in the chord music font through the
// tempo text dialog; that flag is kept with the page, apart from the face
// the edit shows it in.
#include "settings/scoreoptionpage.h"

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TConfigFile;
class TTempoEingabeDlg;

class TScoreOption_Titel_Frame : public TScoreOptionPage {
    Q_OBJECT
public:
    TScoreOption_Titel_Frame(QWidget *parent, TScoreOptionsWork &work);

    void InitPage() override;
    void LoadFromSection() override;
    void SaveToSection() override;
    void RestrictForTapePanel() override;
    void LoadFromConfig(TConfigFile &store);
    void SaveToConfig(TConfigFile &store);

    // Runs the tempo text dialog on left comment line 1 or 2.
    void EditCommentLine(int line);
    bool MusicFont(int line) const { return musicFont_[size_t(line - 1)]; }
    // Stands in for the tempo dialog's modal run (tests).
    static std::function<int(TTempoEingabeDlg &)> RunTempoDialog;

    QGroupBox *TitelGroupBox;
    QRadioButton *Linkscheck, *CenterCheck, *RechtsCheck;
    QLineEdit *Titel_1_Edit, *Titel_2_Edit, *Titel_3_Edit;
    QLineEdit *Komment_1_Edit, *Komment_2_Edit, *Komment_3_Edit, *Komment_4_Edit;
    QPushButton *Komment1Bttn, *Komment2Bttn;
    QLineEdit *KopfFolgeEdit, *FussEdit, *SeiteEdit;
    QCheckBox *SeitenNrCheck;
    QLabel *LinkerKommentarLabel, *RechterKommentarLabel, *FusszeileLabel, *KopfFolgeSeiteLabel;

private:
    void SetMusicFont(int line, bool on);
    // A left comment line's bytes and back, whatever face the edit shows.
    std::string CommentBytes(int line) const;
    void SetCommentText(int line, const std::string &bytes);
    void SetAlignment(int value);
    int Alignment() const;
    void EnableTitles(bool enabled);

    std::array<bool, 2> musicFont_{};
};
