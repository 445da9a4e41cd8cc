#pragma once
// The controller picker: the controllers of the controller family of a
// track's output device (or, without a song, of the current output device)
// that the graphic editors offer, one row each with its symbol; the chosen
// controller's number and short name are read after OK.
#include <QDialog>

#include <cstdint>
#include <string>

class QListWidget;
class TInstrFamily;
class TInstrLib;
class TTapeSong;

class TControllerWahlDlg : public QDialog {
    Q_OBJECT
public:
    explicit TControllerWahlDlg(QWidget *parent);

    // Fills the list and selects the row of the current controller. 0, 1 or 2
    // when the track's instrument names no device, family or instrument; 3
    // without a song when there is no current device or controller family;
    // otherwise the result carries no meaning.
    int Prepare(const TInstrLib *library, const TTapeSong *song, int track, int current);
    // The number of the chosen controller; 7 without a row, family or match.
    int GetController() const;
    // The chosen row's text cut to 12 characters; "..." without a row.
    std::string GetShortName() const;

    QListWidget &List() const { return *list_; }

private:
    QListWidget *list_;
    const TInstrFamily *family_ = nullptr;
};
