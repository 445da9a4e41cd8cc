#pragma once
// Picks the head or sign character of a push/pull tablature row from the
// music font's candidates, each row showing the character, its code and its
// glyph. Enter moves the focus on (Shift: back); Escape cancels.
#include <QDialog>

#include <array>

class QListWidget;
class QPushButton;
class TWOX_Canvas;
struct TRect;

class TGriffschriftKopfDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGriffschriftKopfDlg(QWidget *owner);

    static constexpr std::array<char, 19> Chars = {'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X',
                                                   'Y', 'Z', 'n', 'o', 't', 'u', 'v', 'w', 'x'};
    static constexpr int RowHeight = 18;

    // Selects the entry of the character; another character changes nothing.
    void SelectChar(char c);
    // The selected entry's character, "n" when none is selected.
    char SelectedChar() const;
    void TranslateCaptions();

    QListWidget *HeaderList;
    QPushButton *OkBtn, *CancelBtn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// One row of the list as it draws it.
void DrawHeadRow(TWOX_Canvas &canvas, const TRect &rect, char c, bool selected, uint32_t background,
                 uint32_t text);
