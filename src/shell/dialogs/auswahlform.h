#pragma once
// The start form in the main window's client area while no song is shown:
// new song, load, last file, template or layout, the recent files with their
// dates and a search over their names, the songs open now, and the news page.
// It acts on nothing itself: every command goes to the main window as a code
// (0 new, 1 load, 2 the last file, 3 template or layout, 5 an open song).

#include <QTextBrowser>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QNetworkAccessManager;
class QNetworkReply;
class TC2_BitmapBttn;
class TC2_Text2Bttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TWOX_Canvas;
struct TRect;

// Where the controls of the start form go for a client size.
struct TStartFormLayout {
    int SidePanel = 1;       // width of each side margin
    int Content = 0;         // width of the middle panel
    int LastFileWidth = 0;   // the recent list's frame
    int OpenSongLeft = 0, OpenSongWidth = 0;
    int LastFileHeight = 0, InfoHeight = 0;
    int BottomRow = 0;       // top of the buttons under the recent list
};
TStartFormLayout StartFormLayout(int width, int height);

// A path as the recent list shows it: shortened in its folder part when it
// is longer than limit characters and the folder part allows it.
std::string ShortenedRecentPath(const std::string &path, int limit);
// Whether a recent entry's file name is marked by the search text (both
// compared after one case folding): a text of one or two characters marks
// names beginning with it, a longer one names holding it.
bool RecentNameMarked(const QString &path, const QString &searchText);

// The recent files, drawn by DrawItem: last-open date, file date, path; the
// colour from the entry's status, the search mark beside the name.
class TRecentListBox : public QWidget {
    Q_OBJECT
public:
    explicit TRecentListBox(QWidget *parent);
    struct TEntry {
        std::string OpenDate, FileDate, Path;
        uint8_t Status = 0;
    };
    void SetEntries(std::vector<TEntry> entries);
    const std::vector<TEntry> &Entries() const { return entries_; }
    int Count() const { return int(entries_.size()); }
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index);
    int TopIndex() const { return top_; }
    void SetTopIndex(int index);
    int ItemHeight() const;
    void SetSearchText(const QString &upper);
    const QString &SearchText() const { return search_; }
    // Path shortening (settings: on, limit).
    void SetShortening(bool on, int limit);
    void DrawItem(TWOX_Canvas &canvas, int index, const TRect &rect, bool selected) const;

signals:
    void Clicked();
    void Chosen();   // double click or Enter on an item

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int RowsShown() const;
    void EnsureShown();
    std::vector<TEntry> entries_;
    int current_ = -1;
    int top_ = 0;
    QString search_;
    bool shorten_ = false;
    int limit_ = 60;
};

// The news page: a browser that loads nothing from anywhere, runs no scripts
// and hands clicked web links to the desktop's browser.
class TNewsBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TNewsBrowser(QWidget *parent);
    QVariant loadResource(int type, const QUrl &name) override;
    // The web links clicked (opened by the desktop), newest last.
    std::vector<QUrl> OpenedLinks;
};

class TAuswahlForm : public QWidget {
    Q_OBJECT
public:
    explicit TAuswahlForm(QWidget *parent);
    ~TAuswahlForm() override;

    // The address of the news page; empty (as shipped) asks no server and
    // shows the shipped page. A test may set one. The server's page is shown
    // as plain text; a failed or timed-out request shows and says nothing.
    static QString NewsAddress;
    // Forgets that the news was fetched in this run.
    static void ResetNewsFlag();
    // The largest news page taken, and the time a request may take (a test
    // may shorten it).
    static constexpr qint64 NewsLimit = 256 * 1024;
    static inline int NewsTimeoutMs = 10000;

    void TranslateTexts();
    void FillLists();
    void SetVersionText(const std::string &version);
    // Enabled: the last-file button opens fileName; otherwise it is off.
    void SetLastFile(bool enabled, const std::string &fileName);
    std::string LastFileName() const { return lastFile_; }
    void SetOpenSongs(std::vector<std::string> names);
    void WheelScroll(QPoint globalPos, int delta);
    // A typed printable character starts the search with it; true when taken.
    bool StartSearchFromKey(QKeyEvent &key);
    // Runs the layout for the form's size.
    void LayoutControls();
    int MissingCount() const { return missing_; }
    bool FetchingNews() const { return reply_ != nullptr; }

    void NeuBttnClick() { emit Command(0, 0); }
    void LoadBttnClick() { emit Command(1, 0); }
    void LastBttnClick() { emit Command(2, 0); }
    void LayoutBttnClick() { emit Command(3, 0); }
    void LastFileListBoxClick();
    void OpenSongListBoxDblClick();
    void DeleteFilesBttnClick();
    void CheckAllFilesClick();
    void ScanForTSNBttnClick();

    // Runs before a modal dialog of the form; tests answer it.
    std::function<void(QWidget &)> BeforeModal;
    // After the form changed the recent history.
    std::function<void()> HistoryChanged;

    QWidget *PanelLeft, *PanelMid, *PanelRight;
    TC2_BitmapBttn *NeuBttn, *LoadBttn, *LastBttn, *LayoutBttn;
    QLabel *NeuLabel, *LoadLabel, *LastLabel, *LayoutLabel, *VersionLabel;
    QLabel *ScoreLabel, *LogoLabel;
    TC2_WOXGroupBox *LastFileGroupBox, *OpenSongGroupBox, *InfoGroupBox;
    QLabel *LastDateLabel, *FileDateLabel, *FileNameLabel;
    TRecentListBox *LastFileListBox;
    QListWidget *OpenSongListBox;
    TNewsBrowser *InfoListBox;
    QLabel *SearchLabel;
    QLineEdit *SearchEdit;
    TC2_Text2Bttn *ScanForTSNBttn;
    TC2_TextBttn *CheckAllFiles, *DeleteFilesBttn;
    QLabel *ActVersionLabel;

signals:
    // Message 1035 to the main window: the command code and its argument.
    void Command(int code, qintptr argument);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowNews();
    void FetchNews();
    void NewsArrived(QNetworkReply *reply);
    void ShowNewsText(const QString &html);
    void CentreLabel(QLabel *label, const QWidget *button, int extra);

    int missing_ = 0;
    std::string lastFile_;
    std::vector<std::string> openSongs_;
    QNetworkAccessManager *network_ = nullptr;
    QNetworkReply *reply_ = nullptr;
};
