#pragma once
// The PDF export of arrangements: the song's score arrangements listed with
// check boxes and their paper, the clicked one shown in a preview, and the
// checked ones written, in list order, into one PDF file. The checked
// arrangements must share paper type and orientation. Preview and export
// lay out copies of the arrangements, so the song stays as it was; the
// export lays out by itself and needs no preview first. A failed write
// leaves the old file and keeps the dialog open with the reason.
#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QListWidgetItem;
class TC2_TextBttn;
class TC2_WOXPanel;
class TPageOutput;
class TTapeSong;

// The first page of an arrangement at the fit zoom; no mouse input.
class TScoreThumbNailView : public QWidget {
public:
    explicit TScoreThumbNailView(QWidget *parent);
    // Shows the pages of the layout copy at the zoom (pixels per page unit),
    // side by side from the top-left corner.
    void Show(std::shared_ptr<TPageOutput> output, double zoom);
    const TPageOutput *Output() const { return output_.get(); }
    double Zoom() const { return zoom_; }
    // The pages as they show, at the ratio.
    QImage Picture(double ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<TPageOutput> output_;
    double zoom_ = 0;
    QImage picture_;   // kept for the size and ratio
    double pictureRatio_ = 0;
};

class TPDFPatchDLG : public QDialog {
    Q_OBJECT
public:
    explicit TPDFPatchDLG(QWidget *owner = nullptr);
    ~TPDFPatchDLG() override;

    // Lists the score arrangements of the song; the target file name.
    void ListArrangements(const TTapeSong &song, const std::string &fileName);
    // True when the checked arrangements share paper type and orientation;
    // otherwise a red line says why (text 9223 mixed, 9224 none).
    bool CheckSelection();
    // The fit zoom of the preview for a page of the size (page units).
    double CalcFitZoom(int32_t pageWidth, int32_t pageHeight) const;
    // Writes the checked arrangements to PdfFileName ("pdf" forced); false
    // after the reason was shown.
    bool ExportPdf();
    // The arrangement (list position in the song) of a list item.
    int ArrangementOfItem(int row) const;

    const std::string &PdfFileName() const { return PdfFileName_; }
    // Asks for the file name; the save dialog unless replaced (tests).
    std::function<bool(std::string &fileName)> AskFileName;

    TC2_WOXPanel *MainPanel;
    QLabel *InfoLabel;
    QListWidget *ArrangenListBox;
    TC2_TextBttn *Score_SetAllBttn, *OKBtn, *HelpBtn, *CancelBtn;
    TScoreThumbNailView *Preview = nullptr;

    void ArrangenListBoxClick();
    void Score_SetAllBttnChange();
    void OKBtnClick();
    void HelpBtnClick();

private:
    void ShowInfo(const std::string &text, bool error);
    void PlaceControls();
    const TTapeSong *Song_ = nullptr;
    std::string PdfFileName_;
    double PreviewZoom_ = 0;
};
