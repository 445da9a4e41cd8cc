#pragma once
// The file-type association dialog: for the program's five file types, the
// program the desktop opens them with (the default application of the MIME
// type, through xdg-mime) and a button that makes this program the default
// for the current user. Registering installs the program's desktop entry
// and MIME types for the user first when none is installed.
#include <QDialog>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProcess;
class TC2_TextBttn;
class TC2_WOXGroupBox;

struct TFileTypeRow {
    const char *Pattern;    // as shown
    const char *MimeType;
    const char *Button;     // object names of the row's controls
    const char *NameLabel;
    const char *CommandLabel;
};
const std::array<TFileTypeRow, 5> &FileTypeRows();

// The desktop's default application of a type.
struct TFileAssociation {
    bool Registered = false;   // the desktop names a default application
    QString DesktopId;         // its desktop file, "sonavia.desktop"
    QString Name;              // its Name and Exec; empty when the file is missing
    QString Command;
    QString Error;             // why the desktop could not be asked (UTF-8)
};

// The desktop's side of the associations, through xdg-mime and the XDG
// folders of the environment. Every tool runs without a shell, with its
// arguments as a list, for at most 10 seconds; a failure throws
// std::runtime_error naming the step and the reason (UTF-8).
class TXdgAssociations {
public:
    TXdgAssociations();

    // The default of each type; a type the desktop could not be asked
    // about carries the reason.
    std::vector<TFileAssociation> Query(const QStringList &mimeTypes) const;
    // Makes this program the user's default for the type; without an
    // installed desktop entry of the program, one is written to the user's
    // applications folder and the MIME package installed for the user first.
    void Register(const QString &mimeType) const;

    // The program the desktop entry starts (the running program by default)
    // and the MIME package installed with it.
    QString Program;
    QString MimePackage;

    // The Exec line of a desktop entry starting the program with a file:
    // the path quoted by the Desktop Entry rules where it needs it, then
    // "%f". Throws for a path with a line break or a control character.
    static QString ExecLine(const QString &program);
    // The desktop entry the program writes for itself.
    static QString DesktopEntryText(const QString &program);

private:
    // The tool's standard output; throws when it is missing, cannot start,
    // takes too long or ends with an exit code other than 0.
    QString Run(const QString &tool, const QStringList &arguments) const;
    static std::unique_ptr<QProcess> Start(const QString &tool, const QStringList &arguments);
    static QString Finish(QProcess &process, const QString &tool);
    // The default's desktop file read into the association.
    static void ReadDefault(const QString &desktopId, TFileAssociation &association);
    // The desktop file of the id in the XDG data folders; empty when none.
    static QString FindDesktopFile(const QString &id);
};

class TFileAssocDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFileAssocDlg(QWidget *owner = nullptr);

    // Fills the labels from the desktop's current associations.
    void ReadAssociations();
    // A row's register button: registers its type, names a failure with its
    // reason in a message box and shows the new state.
    void RegisterRow(size_t row);

    TXdgAssociations Desktop;

    TC2_WOXGroupBox *Panel;
    std::array<QLabel *, 5> PatternLabels{};
    std::array<QLabel *, 5> NameLabels{};
    std::array<QLabel *, 5> CommandLabels{};
    std::array<TC2_TextBttn *, 5> RegisterButtons{};
    TC2_TextBttn *OkBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;
};

// The first-start page's ".mid" box: this program as the default of
// audio/midi, as the dialog's button registers it. An empty text on
// success, else the message naming the reason (code page).
std::string RegisterMidiFiles(const TXdgAssociations &desktop = TXdgAssociations());
