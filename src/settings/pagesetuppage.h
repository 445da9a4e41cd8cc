#pragma once
// Page 5 of the score options and the page set-up of the program options:
// paper format and orientation, margins, head and foot heights, distances
// and the page layout, in millimetres, with a miniature of the page. In
// arrangement mode it loads from and stores to the working page values and
// section; in settings mode every change goes into the store at once.
// A length whose text is left as it was shown keeps its units.
#include "settings/scoreoptionpage.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TConfigFile;
class TPrintPaper;

class TScoreOption_Page_Frame : public TScoreOptionPage {
    Q_OBJECT
public:
    TScoreOption_Page_Frame(QWidget *parent, TScoreOptionsWork &work);

    // The length edits, in the order of Lengths().
    enum TLength {
        lenTop, lenBottom, lenLeft, lenRight, lenHead, lenNextHead, lenFoot, lenTitleDist, lenCommentDist,
        lenSystemDist, lenWidth, lenHeight, LengthCount
    };

    void InitPage() override;
    void LoadFromSection() override;
    void SaveToSection() override;
    void RestrictForTapePanel() override;
    void LoadFromConfig(TConfigFile *store);
    void SaveToConfig() {}

    // The first of width, height and margins left empty, or null.
    QLineEdit *EmptyLength() const;
    // The label text naming a length edit, without ":".
    QString LengthName(const QLineEdit *edit) const;
    // The units a length edit stands for now.
    int32_t Units(TLength length) const;
    QLineEdit *Length(TLength length) const { return edits_[size_t(length)]; }

    QGroupBox *PageGroupBox;
    QLineEdit *RandObenEdit, *RandUntenEdit, *RandLinksEdit, *RandRechtsEdit, *KopfEdit, *KopfNextEdit, *FussEdit,
        *TitelAbstandEdit, *CommentAbstandEdit, *SystemAbstandEdit, *BreiteEdit, *HoeheEdit;
    QLabel *RandObenLabel, *RandUntenLabel, *RandLinksLabel, *RandRechtsLabel, *KopfLabel, *KopfNextLabel, *FussLabel,
        *TitelAbstandLabel, *KommentarLabel, *SystemLabel, *BreiteLabel, *HoeheLabel, *PapierLabel, *SeitenLabel;
    QRadioButton *HochCheck, *QuerCheck;
    QComboBox *FormatComboBox, *LayoutComboBox;
    QCheckBox *ersteSeiteLeerCheck;
    TPrintPaper *PrintPaper;

public slots:
    void FormatComboBoxChange();
    void LayoutComboBoxChange();
    void HochCheckClick();
    void QuerCheckClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EditChanged(TLength length);
    void SetLength(TLength length, int32_t units);
    void ApplyPaperFormat();
    void Turn(bool portrait);
    void UpdatePreview();

    std::array<QLineEdit *, LengthCount> edits_{};
    std::array<QLabel *, LengthCount> labels_{};
    // The text each edit was given by the page and the units it stands for.
    std::array<QString, LengthCount> shownText_;
    std::array<int32_t, LengthCount> shownUnits_{};
    std::array<QString, 4> sideTexts_;   // 1640, 1641, 1622, 1623 with ":"
    TConfigFile *store_ = nullptr;
    bool settingsMode_ = false;
    bool guard_ = true;      // off while the page sets a format's size
    bool loading_ = false;   // the page fills its edits
    int shownLayout_ = -1;   // the layout entry the section load left
};
