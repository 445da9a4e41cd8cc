#pragma once
// The tempo text dialog of a left comment line: the text, whether it is
// written in the chord music font, and eleven note-value buttons that put
// the font's note characters in at the caret.
#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A music-font text as an edit shows it (each byte's glyph) and back; a
// character typed that is not a glyph code is taken as its code-page byte.
QString ShownMusicText(const std::string &codes);
std::string MusicTextBytes(const QString &shown);

class TTempoEingabeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTempoEingabeDlg(QWidget *owner);

    // The characters of the note-value buttons 1 to 11 in the chord music font.
    static constexpr std::array<char, 11> NoteChars = {'_', '^', ']', '\\', '[', '@', '?', '<', ';', '{', '|'};

    // Text in the program's code page; the music font flag.
    void SetText(const std::string &text, bool musicFont);
    void GetText(std::string &text, bool &musicFont) const;
    void ApplyFont();
    void TranslateCaptions();

    QLineEdit *Edit;
    QCheckBox *FontCheckBox;
    QLabel *Label1;
    std::array<QToolButton *, 11> NoteBttns{};
    QPushButton *OkBtn, *CancelBtn, *HelpBtn;

private:
    // Keeps a music-font text in glyph codes as it is typed.
    void KeepCodes();

public slots:
    // Button n (1 to 11).
    void MultiToolBttnBttnChecked(int n);
    void HelpBtnClick();
};
