#pragma once
// The MIDI file import dialog: shows the header values of a standard MIDI
// file, lets the user choose what to take from it, and imports it into the
// caller's new song with a progress bar and a log. It ends with OK when the
// song holds the import; with Cancel (the caller frees the song) when the
// user cancels, also during a long reading, which leaves the song empty.
// A file that cannot be read is reported and the dialog stays open; a file
// read with problems keeps the dialog open with its log: OK, Escape and the
// close box take the song, "Do not open" drops it.
#include "document/midifiles/smfimport.h"

#include <QDialog>
#include <QLabel>

#include <cstdint>
#include <string>

class QFont;
class QListWidget;
class QProgressBar;
class TC2_BitBttn;
class TC2_CheckBox;
class TC2_WOXGroupBox;
class TTapeSong;

// The settings of the import options (booleans, default true).
enum TLoadSmfSetting : int32_t {
    sidSmfLoadNotes = 1812,
    sidSmfLoadLyrics = 1813,
    sidSmfLoadChords = 1814,
    sidSmfLoadPrgChange = 1815,
    sidSmfLoadPitchWheel = 1816,
    sidSmfLoadCtrl = 1817,
    sidSmfLoadSysex = 1818,
    sidSmfLyricTabs = 1819,
    sidSmfLoadMetaEvents = 1820,
    sidSmfDeleteInfoLyrics = 1821,
};

// The file name as the dialog shows it: whole when shorter than 25
// characters, else "..." and its last 25 characters.
std::string ShortSmfFileName(const std::string &fileName);
// The list of an import log: the reader's long messages wrapped, one
// selectable at a time, in the desktop's fixed-width face as large as the
// form's text.
void SetUpImportLogList(QListWidget &list, const QFont &formFont);

// A sunken field showing a file name whole where it has room; a name too long
// for it loses its front, and the tool tip holds it whole.
class TFileNameField : public QLabel {
public:
    explicit TFileNameField(QWidget *parent);
    void SetFileName(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Fit();
    QString name_;
};

class TLoadSMFDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLoadSMFDlg(QWidget *owner = nullptr);
    ~TLoadSMFDlg() override;

    // Stores folder, file name and song, and shows the file's header values
    // (the panels stay empty for a file that is no MIDI file).
    void Prepare(const std::string &folder, const std::string &fileName, TTapeSong *song);

    // The options as the check boxes show them.
    TSmfImportOptions Options() const;
    // The outcome of the last reading.
    const TSmfReadResult &LastResult() const { return lastResult_; }
    bool Reading() const { return reading_; }
    bool KaraokeFile() const { return karaokeFile_; }
    int SmfFormat() const { return smfFormat_; }
    std::string FilePath() const;

    TC2_WOXGroupBox *GroupBox1;
    QLabel *Label1;
    TFileNameField *NameOut;
    QLabel *Label2, *FormatOut;
    QLabel *Label3, *NTrackOut;
    QLabel *Label4, *SizeOut;
    QLabel *Label5, *ppQOut;
    TC2_WOXGroupBox *GroupBox2;
    TC2_CheckBox *LoadNotes, *LoadLyrics, *LoadChords, *LoadPrgChange, *LoadPitchWheel, *LoadCtrl, *LoadSysex;
    TC2_CheckBox *LoadMetaEvents;
    TC2_WOXGroupBox *GroupBox4;
    TC2_CheckBox *LyricTabs, *DeleteInfoLyrics;
    TC2_WOXGroupBox *GroupBox3;
    QProgressBar *PercentBar;
    QListWidget *WorkListBox;
    TC2_BitBttn *StartReadBtn;
    TC2_BitBttn *CancelBtn;
    TC2_BitBttn *HelpBtn;

public slots:
    void StartReadBtnClick();
    void HelpBtnClick();
    void TranslateTexts();
    // During a reading every way of closing (Cancel, Esc, the close box)
    // cancels the reading; the dialog then ends with Rejected. The dialog
    // ends with Accepted or Rejected only.
    void done(int result) override;

private:
    void FormCreate();
    void ReadSmfFile();
    // A new line (index: the length of the log) becomes the selection.
    void SetLogLine(size_t index, const std::string &line);
    void ReportUnreadable();
    void SetControlsEnabled(bool enabled);

    std::string smfFolder_;
    std::string smfFileName_;
    TTapeSong *smfSong_ = nullptr;
    bool karaokeFile_ = false;
    int smfFormat_ = -1;
    bool reading_ = false;
    bool cancelRequested_ = false;
    bool imported_ = false;   // the reading ended with messages: the button now accepts
    bool dropChosen_ = false; // "Do not open" pressed after such a reading
    TSmfReadResult lastResult_;
};
