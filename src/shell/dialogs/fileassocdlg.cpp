/*
 * Shows which program opens each of five file types on an XDG desktop and makes this program the
 * default on request. TXdgAssociations does the work by running command-line tools and by reading
 * and writing desktop entry files; failures travel as exceptions with UTF-8 text. The dialog maps
 * its rows one to one to FileTypeRows: ReadAssociations fills the labels from Query, and a row's
 * button calls Register and then reads everything again. RegisterMidiFiles offers the same
 * registration for MIDI files without the dialog.
 */
#include "shell/dialogs/fileassocdlg.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// Finish applies this to the start and to the end separately, so one tool may hold the caller for
// longer than 10 seconds. The message for text 7853 names the 10 seconds and must change with it.
constexpr int ToolTimeoutMs = 10000;
// The same id is searched for, used as the file name written, and passed to xdg-mime as the
// default.
constexpr const char *DesktopId = "sonavia.desktop";

// The language text of the id with %1 and %2 replaced, as UTF-8.
std::string AssocText(int32_t id, const char *english, const QString &a1 = {}, const QString &a2 = {})
{
    QString text = ToQString(Translate(id, english));
    text.replace(QStringLiteral("%1"), a1).replace(QStringLiteral("%2"), a2);
    // UTF-8, since these texts travel in exceptions whose what() is decoded as UTF-8 where it is
    // caught.
    return text.toStdString();
}

QString XdgFolder(const char *variable, const QString &fallback)
{
    // An unset and an empty variable are treated alike. The fallback must begin with a slash
    // because it is appended to the home path.
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::homePath() + fallback : value;
}

// XDG_DATA_HOME, then the folders of XDG_DATA_DIRS.
QStringList XdgDataFolders()
{
    // The user's own folder comes first, so its desktop files win over the system's in
    // FindDesktopFile.
    QStringList folders{XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"))};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    // Empty parts are dropped; one kept would make the search look in /applications at the root.
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir;
    return folders;
}

// The value of a key of the [Desktop Entry] group, its escapes undone.
QString DesktopEntryValue(const QStringList &lines, const QString &key)
{
    bool inEntry = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header switches reading on or off, so a Name or Exec in another group,
            // such as a desktop action, is not taken.
            inEntry = line.trimmed() == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The key must match exactly; a translated key such as Name[de] is passed over.
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        const QString raw = line.mid(equals + 1).trimmed();
        QString value;
        // Undoes one level of escapes: a\sb becomes "a b" and a double backslash becomes one.
        // Before any other character the backslash is dropped, and a single one at the very end is
        // kept.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const QChar next = raw[++i];
            value += next == QLatin1Char('s')   ? QChar(u' ')
                     : next == QLatin1Char('n') ? QChar(u'\n')
                     : next == QLatin1Char('t') ? QChar(u'\t')
                     : next == QLatin1Char('r') ? QChar(u'\r')
                                                : next;
        }
        return value;
    }
    return {};
}

} // namespace

const std::array<TFileTypeRow, 5> &FileTypeRows()
{
    // A row's index here is also its index in the dialog's labels and buttons and the argument of
    // RegisterRow, so order and number must agree everywhere.
    static const std::array<TFileTypeRow, 5> rows{{
        {"*.TSN", "application/x-sonavia-song", "CreateTSNBttn", "Label2", "Label11"},
        {"*.MID", "audio/midi", "CreateMIDBttn", "Label4", "Label12"},
        {"*.BSN", "application/x-sonavia-bandsong", "CreateBSNBttn", "Label6", "Label13"},
        {"*.UST", "application/x-sonavia-userstyle", "CreateSTLBttn", "Label8", "Label14"},
        {"*.LBR", "application/x-sonavia-library", "CreateLIBBttn", "Label10", "Label15"},
    }};
    return rows;
}

// ---- The desktop's side ----

TXdgAssociations::TXdgAssociations()
    : Program(QCoreApplication::applicationFilePath()),
      MimePackage(ToQString(ProgramFolder) + QStringLiteral("desktop/sonavia-mime.xml"))
{
}

namespace {

// The tool's path; throws naming it and its package when it is not installed.
QString ToolPath(const QString &tool)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty()) {
        // The package is chosen by the tool's prefix; a name matching neither, such as
        // update-desktop-database, counts as part of desktop-file-utils.
        const QString package = tool.startsWith(QStringLiteral("xdg-"))          ? QStringLiteral("xdg-utils")
                                : tool.startsWith(QStringLiteral("update-mime")) ? QStringLiteral("shared-mime-info")
                                                                                 : QStringLiteral("desktop-file-utils");
        throw std::runtime_error(AssocText(7851, "%1 is not installed (package %2).", tool, package));
    }
    return path;
}

} // namespace

// Returns without waiting, so several tools can run at once. Only a tool that is not installed
// throws here; a failed start shows up in Finish, which must be called for the result.
std::unique_ptr<QProcess> TXdgAssociations::Start(const QString &tool, const QStringList &arguments)
{
    const QString path = ToolPath(tool);
    auto process = std::make_unique<QProcess>();
    process->start(path, arguments);
    return process;
}

QString TXdgAssociations::Finish(QProcess &process, const QString &tool)
{
    if (!process.waitForStarted(ToolTimeoutMs))
        throw std::runtime_error(AssocText(7854, "%1 could not be started: %2", tool, process.errorString()));
    if (!process.waitForFinished(ToolTimeoutMs)) {
        // A tool that hangs is killed and given up to a second to end before the exception leaves,
        // after which the caller destroys the process object.
        process.kill();
        process.waitForFinished(1000);
        throw std::runtime_error(AssocText(7853, "%1 did not end within 10 seconds.", tool));
    }
    // A crash counts as failure whatever its exit code. What the tool wrote to standard error is
    // added to the message when there is any.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw std::runtime_error(AssocText(7852, "%1 ended with exit code %2.", tool,
                                           QString::number(process.exitCode())) +
                                 (said.isEmpty() ? std::string() : " " + said.toStdString()));
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString TXdgAssociations::Run(const QString &tool, const QStringList &arguments) const
{
    // The process returned by Start lives until the end of this full expression, so it outlasts
    // the call to Finish.
    return Finish(*Start(tool, arguments), tool);
}

QString TXdgAssociations::FindDesktopFile(const QString &id)
{
    // Both spellings are tried in one folder before the next, so a nested file in the user's
    // folder wins over a plain one in a system folder.
    for (const QString &folder : XdgDataFolders()) {
        const QString file = folder + QStringLiteral("/applications/") + id;
        if (QFileInfo(file).isFile())
            return file;
        // An id "vendor-name.desktop" may stand for the file vendor/name.desktop.
        QString nested = id;
        // Only the first dash is replaced: a-b-c.desktop is looked for as a/b-c.desktop. A dash at
        // the very start is left alone.
        if (const qsizetype dash = nested.indexOf(QLatin1Char('-')); dash > 0) {
            nested[dash] = QLatin1Char('/');
            if (QFileInfo(folder + QStringLiteral("/applications/") + nested).isFile())
                return folder + QStringLiteral("/applications/") + nested;
        }
    }
    return {};
}

std::vector<TFileAssociation> TXdgAssociations::Query(const QStringList &mimeTypes) const
{
    // The queries run side by side: each takes its time to start.
    const QString tool = QStringLiteral("xdg-mime");
    std::vector<std::unique_ptr<QProcess>> queries;
    // Sized up front so that result i belongs to type i, whether its query succeeds or fails.
    std::vector<TFileAssociation> associations(size_t(mimeTypes.size()));
    for (qsizetype i = 0; i < mimeTypes.size(); ++i) {
        try {
            queries.push_back(Start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeTypes[i]}));
        } catch (const std::exception &error) {
            // The empty pointer holds the place of the query that did not start; without it later
            // answers would land on the wrong type. The second loop skips it and the error stays.
            queries.emplace_back();
            associations[size_t(i)].Error = QString::fromUtf8(error.what());
        }
    }
    for (size_t i = 0; i < queries.size(); ++i) {
        if (!queries[i])
            continue;
        // Caught for each query, so one failing tool call leaves the other rows' answers intact.
        try {
            ReadDefault(Finish(*queries[i], tool).trimmed(), associations[i]);
        } catch (const std::exception &error) {
            associations[i].Error = QString::fromUtf8(error.what());
        }
    }
    return associations;
}

void TXdgAssociations::ReadDefault(const QString &desktopId, TFileAssociation &association)
{
    association.DesktopId = desktopId;
    // An empty answer from xdg-mime means no default. An id whose desktop file cannot be found or
    // read still counts as registered, but Name and Command are not filled in.
    association.Registered = !association.DesktopId.isEmpty();
    const QString file = association.Registered ? FindDesktopFile(association.DesktopId) : QString();
    QFile entry(file);
    if (file.isEmpty() || !entry.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    association.Name = DesktopEntryValue(lines, QStringLiteral("Name"));
    association.Command = DesktopEntryValue(lines, QStringLiteral("Exec"));
}

QString TXdgAssociations::ExecLine(const QString &program)
{
    // Checked first, since a line break in the path would end the Exec line and start another one
    // in the desktop file.
    for (const QChar c : program)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw std::runtime_error(AssocText(7855, "The program's path holds a line break or a control "
                                                     "character: %1", QString(program).replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
    // The Exec key's quoting: a path with a reserved character goes in
    // double quotes, with '"', '`', '$' and '\' escaped inside; '%' doubles.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    QString path = program;
    // Doubled because Exec uses the percent sign for field codes: /opt/50%/app becomes
    // /opt/50%%/app. This alone does not call for quotes.
    path.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = false;
    for (const QChar c : path)
        quote = quote || reserved.contains(c);
    QString argument;
    // Quoting must come before the doubling of backslashes below. For /opt/My $x this step gives
    // "/opt/My \$x" in quotes, and the doubling then gives "/opt/My \\$x". A backslash in the path
    // itself becomes two here and four at the end.
    if (quote) {
        argument = QStringLiteral("\"");
        for (const QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = path;
    }
    // Then the string escapes of every value: a backslash is written twice.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // The field code stands outside the quotes, where the desktop replaces it with the one file
    // being opened.
    return argument + QStringLiteral(" %f");
}

QString TXdgAssociations::DesktopEntryText(const QString &program)
{
    // All types are listed whichever one is being registered, so a later Register for another row
    // finds a desktop file that already names its type.
    QStringList mimeTypes;
    for (const TFileTypeRow &row : FileTypeRows())
        mimeTypes << QString::fromLatin1(row.MimeType);
    // Both texts go into one arg call, which fills the markers in a single pass; a %1 that comes
    // from the program's path is therefore not replaced again.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sonavia\n"
                          "Comment=Write, arrange, play and print music through MIDI\n"
                          "Exec=%1\n"
                          "Icon=sonavia\n"
                          "Terminal=false\n"
                          "Categories=AudioVideo;Audio;Midi;\n"
                          "MimeType=%2;\n")
        .arg(ExecLine(program), mimeTypes.join(QLatin1Char(';')));
}

void TXdgAssociations::Register(const QString &mimeType) const
{
    ToolPath(QStringLiteral("xdg-mime"));   // nothing is written without it
    // Holds for a desktop file in any XDG folder, not only the user's. If one is found it is left
    // as it is, and only the default is set below.
    if (FindDesktopFile(QString::fromLatin1(DesktopId)).isEmpty()) {
        const QString text = DesktopEntryText(Program);
        const QString folder = XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/applications");
        const QString file = folder + QLatin1Char('/') + QString::fromLatin1(DesktopId);
        QSaveFile entry(file);
        // The steps run in order and stop at the first failure: the folder must exist before
        // QSaveFile can open its temporary file there, and the entry appears under its name only
        // at commit.
        if (!QDir().mkpath(folder) || !entry.open(QIODevice::WriteOnly) || entry.write(text.toUtf8()) < 0 ||
            !entry.commit())
            throw std::runtime_error(AssocText(7856, "%1 could not be written: %2", file, entry.errorString()));
        // This tool is optional and is passed over when not installed; once started, though, its
        // failure throws like any other.
        if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
            Run(QStringLiteral("update-desktop-database"), {folder});
        // Makes the program's own types known to the desktop before one of them is given a
        // default.
        Run(QStringLiteral("xdg-mime"), {QStringLiteral("install"), QStringLiteral("--mode"), QStringLiteral("user"),
                                         QStringLiteral("--novendor"), MimePackage});
    }
    // Runs on each call, since the desktop file may be in place while another program holds the
    // default for this type.
    Run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QString::fromLatin1(DesktopId), mimeType});
}

// ---- The dialog ----

TFileAssocDlg::TFileAssocDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RegistryDlg"));
    ApplyDialogColours(*this);
    setFixedSize(620, 332);
    Panel = new TC2_WOXGroupBox(this);
    Panel->SetBorderColor(9739680);
    Panel->setGeometry(8, 8, 604, 276);
    // Rows are 52 pixels apart: the fifth starts at 14 + 4 * 52 = 222 and its command label ends
    // at 264, inside the panel's 276.
    for (size_t i = 0; i < FileTypeRows().size(); ++i) {
        const TFileTypeRow &row = FileTypeRows()[i];
        const int top = 14 + int(i) * 52;
        PatternLabels[i] = new QLabel(QString::fromLatin1(row.Pattern), Panel);
        PatternLabels[i]->setGeometry(12, top, 60, 20);
        QFont bold = PatternLabels[i]->font();
        bold.setBold(true);
        PatternLabels[i]->setFont(bold);
        NameLabels[i] = new QLabel(Panel);
        NameLabels[i]->setObjectName(QString::fromLatin1(row.NameLabel));
        NameLabels[i]->setGeometry(78, top, 400, 20);
        CommandLabels[i] = new QLabel(Panel);
        CommandLabels[i]->setObjectName(QString::fromLatin1(row.CommandLabel));
        CommandLabels[i]->setGeometry(78, top + 22, 400, 20);
        for (QLabel *label : {NameLabels[i], CommandLabels[i]})
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        RegisterButtons[i] = new TC2_TextBttn(Panel);
        RegisterButtons[i]->setObjectName(QString::fromLatin1(row.Button));
        RegisterButtons[i]->setGeometry(488, top + 6, 104, 28);
        // The index is captured by value, as each button needs its own row after the loop has
        // ended.
        connect(RegisterButtons[i], &TC2_TextBttn::OnClick, this, [this, i] { RegisterRow(i); });
    }
    OkBtn = new TC2_TextBttn(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(332, 294, 90, 28);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(426, 294, 90, 28);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(520, 294, 90, 28);
    // Both buttons only close the dialog. A row's button registers at once, so Cancel does not
    // take a registration back.
    connect(OkBtn, &TC2_TextBttn::OnClick, this, [this] { done(1); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(2); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?13.2,a13,a13.2"); });

    setWindowTitle(ToQString(TranslateE(7840)));
    for (TC2_TextBttn *button : RegisterButtons)
        button->SetCaption(TranslateE(7841));
    OkBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

// The constructor leaves the name and command labels empty, so this has to be called to fill them.
// It waits for the tools, and the dialog does not respond meanwhile.
void TFileAssocDlg::ReadAssociations()
{
    QStringList types;
    for (const TFileTypeRow &row : FileTypeRows())
        types << QString::fromLatin1(row.MimeType);
    const std::vector<TFileAssociation> associations = Desktop.Query(types);
    for (size_t i = 0; i < FileTypeRows().size(); ++i) {
        const TFileAssociation &association = associations[i];
        // The error is tested first: for such a row ReadDefault did not run to its end, so
        // Registered says nothing about the desktop.
        if (!association.Error.isEmpty()) {
            NameLabels[i]->setText(ToQString(TranslateE(7857)));
            CommandLabels[i]->setText(association.Error);
        } else if (!association.Registered) {
            NameLabels[i]->setText(ToQString(TranslateE(7844)));
            CommandLabels[i]->setText(QStringLiteral("--"));
        } else {
            // A default whose desktop file is missing shows the file's name.
            const QString name = association.Name.isEmpty()
                                     ? association.DesktopId + QStringLiteral(" (") + ToQString(TranslateE(7858)) + u')'
                                     : association.Name;
            NameLabels[i]->setText(ToQString(TranslateE(7842)) + QStringLiteral(": ") + name);
            CommandLabels[i]->setText(ToQString(TranslateE(7843)) + QStringLiteral(": ") + association.Command);
        }
        // The labels are 400 pixels wide, so the tooltip gives the full text of a long command or
        // error.
        NameLabels[i]->setToolTip(NameLabels[i]->text());
        CommandLabels[i]->setToolTip(CommandLabels[i]->text());
    }
}

void TFileAssocDlg::RegisterRow(size_t row)
{
    if (row >= FileTypeRows().size())
        return;
    try {
        Desktop.Register(QString::fromLatin1(FileTypeRows()[row].MimeType));
    } catch (const std::exception &error) {
        // The exception's text is UTF-8 while the message is built in the code page, so it is
        // converted before being joined.
        ShowMessageBox(this, TranslateE(7840),
                       ReplaceXxx(TranslateE(7850), FileTypeRows()[row].Pattern) + "#" + Utf8ToCodePage(error.what()), 0);
    }
    // Read again after a failure too, because Register may have done some of its steps before it
    // threw.
    ReadAssociations();
}

// Returns the message instead of showing it; an empty string means success. The type and pattern
// repeat the MIDI row of FileTypeRows and must stay equal to it.
std::string RegisterMidiFiles(const TXdgAssociations &desktop)
{
    try {
        desktop.Register(QStringLiteral("audio/midi"));
        return {};
    } catch (const std::exception &error) {
        return ReplaceXxx(TranslateE(7850), "*.MID") + "#" + Utf8ToCodePage(error.what());
    }
}
