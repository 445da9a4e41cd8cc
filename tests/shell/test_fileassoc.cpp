// The file-type association dialog on the desktop's own tools, in XDG
// folders of the test's own: the five types as the desktop names their
// programs, registering through the dialog's buttons and the first-start
// page's ".mid" box, the desktop entry it writes for a program path with a
// blank and a quote, and what it says without xdg-mime.
#include "shellfixture.h"

#include "controls/buttons/textbttn.h"
#include "foundation/translate.h"
#include "shell/dialogs/fileassocdlg.h"
#include "shell/dialogs/startsettingsdlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <stdexcept>

namespace {

// Sets environment variables for a scope and restores them.
class TScopedEnv {
public:
    explicit TScopedEnv(const std::vector<std::pair<const char *, QString>> &values)
    {
        for (const auto &[name, value] : values) {
            saved_.emplace_back(name, qgetenv(name));
            qputenv(name, value.toUtf8());
        }
    }
    ~TScopedEnv()
    {
        for (const auto &[name, value] : saved_)
            qputenv(name.c_str(), value);
    }

private:
    std::vector<std::pair<std::string, QByteArray>> saved_;
};

void WriteText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class FileAssoc : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // No system folders: only what the test writes counts. The desktop is
        // named as one of no particular kind, which xdg-mime serves from the
        // XDG files alone; unnamed, it probes the display and the session bus
        // for a desktop before every answer.
        env_ = std::make_unique<TScopedEnv>(std::vector<std::pair<const char *, QString>>{
            {"XDG_DATA_DIRS", Home("system-data")},
            {"XDG_CONFIG_DIRS", Home("system-config")},
            {"XDG_CURRENT_DESKTOP", QStringLiteral("X-Generic")},
            {"DESKTOP_SESSION", QString()},
            {"KDE_FULL_SESSION", QString()},
            {"GNOME_DESKTOP_SESSION_ID", QString()}});
        Start(false);
    }
    void TearDown() override
    {
        End();
        env_.reset();
        ShellTest::TearDown();
    }
    QString Applications() const { return Home(".local/share/applications"); }
    QString MimeApps() const { return Home(".config/mimeapps.list"); }
    std::vector<std::string> Rows(const TFileAssocDlg &dialog) const
    {
        std::vector<std::string> rows;
        for (size_t i = 0; i < dialog.NameLabels.size(); ++i)
            rows.push_back(dialog.PatternLabels[i]->text().toStdString() + " | " +
                           dialog.NameLabels[i]->text().toStdString() + " | " +
                           dialog.CommandLabels[i]->text().toStdString());
        return rows;
    }
    std::string Text(int32_t id) const { return ToQString(TranslateE(id)).toStdString(); }

    std::unique_ptr<TScopedEnv> env_;
};

TEST_F(FileAssoc, TheFiveTypesShowTheirProgramsAsTheDesktopNamesThem)
{
    TFileAssocDlg dialog;
    dialog.ReadAssociations();
    const std::string none = Text(7844) + " | --";
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"*.TSN | " + none, "*.MID | " + none, "*.BSN | " + none,
                                                      "*.UST | " + none, "*.LBR | " + none}));

    // Another program is the default for MIDI files; a default for songs
    // names a desktop file that is not there.
    // The desktop takes a default whose program is there.
    const QString player = Home("bin/other-player");
    WriteText(player, "#!/bin/sh\n");
    QFile::setPermissions(player, QFile::permissions(player) | QFileDevice::ExeOwner);
    WriteText(Applications() + "/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other Player\nName[de]=Anderer Spieler\n"
              "Exec=" + player + " --play\\sall %U\n\n[Desktop Action x]\nName=Not this one\n");
    WriteText(MimeApps(), "[Default Applications]\naudio/midi=other.desktop\n");
    WriteText(Applications() + "/defaults.list", "[Default Applications]\napplication/x-sonavia-song=gone.desktop\n");
    dialog.ReadAssociations();
    const std::vector<std::string> rows = Rows(dialog);
    EXPECT_EQ(rows[0], "*.TSN | " + Text(7842) + ": gone.desktop (" + Text(7858) + ") | " + Text(7843) + ": ");
    EXPECT_EQ(rows[1], "*.MID | " + Text(7842) + ": Other Player | " + Text(7843) + ": " + player.toStdString() +
                           " --play all %U");
    EXPECT_EQ(rows[2], "*.BSN | " + none);
}

TEST_F(FileAssoc, RegisteringMidiFilesMakesTheProgramTheirDefaultOnceAndForAll)
{
    TFileAssocDlg dialog;
    QTest::mouseClick(dialog.RegisterButtons[1], Qt::LeftButton);
    // The program's own entry and MIME types for the user, then the default.
    const QString entry = Applications() + "/sonavia.desktop";
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(ReadText(entry).contains(
        "\nExec=" + TXdgAssociations::ExecLine(QCoreApplication::applicationFilePath()) + "\n"));
    EXPECT_TRUE(QFile::exists(Home(".local/share/mime/packages/sonavia-mime.xml")));
    const QString list = ReadText(MimeApps());
    EXPECT_TRUE(list.contains("audio/midi=sonavia.desktop")) << list.toStdString();
    EXPECT_EQ(dialog.NameLabels[1]->text().toStdString(), Text(7842) + ": Sonavia");
    // Songs have no other program: the desktop offers the program's entry for them too.
    EXPECT_EQ(dialog.NameLabels[0]->text().toStdString(), Text(7842) + ": Sonavia");
    // Twice: the same.
    dialog.Desktop.Register("audio/midi");
    EXPECT_EQ(ReadText(MimeApps()), list);
    // The entry offers the program for its own types too.
    EXPECT_TRUE(ReadText(entry).contains("\nMimeType=application/x-sonavia-song;audio/midi;application/x-sonavia-bandsong;"
                                         "application/x-sonavia-userstyle;application/x-sonavia-library;\n"));
}

TEST_F(FileAssoc, TheExecLineQuotesThePathAsTheDesktopEntryRulesSay)
{
    struct Case {
        QString program, exec;
    };
    const std::vector<Case> cases{
        {"/usr/bin/sonavia", "/usr/bin/sonavia %f"},
        {"/opt/my apps/sonavia", "\"/opt/my apps/sonavia\" %f"},
        {"/opt/say \"hi\"/sonavia", "\"/opt/say \\\\\"hi\\\\\"/sonavia\" %f"},
        {"/opt/a$b`c/sonavia", "\"/opt/a\\\\$b\\\\`c/sonavia\" %f"},
        {"/opt/back\\slash/sonavia", "\"/opt/back\\\\\\\\slash/sonavia\" %f"},
        {"/opt/100%/sonavia", "/opt/100%%/sonavia %f"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TXdgAssociations::ExecLine(c.program), c.exec) << c.program.toStdString();
    for (const QString &bad : {QStringLiteral("/opt/two\nlines/sonavia"), QStringLiteral("/opt/tab\there")})
        EXPECT_THROW(TXdgAssociations::ExecLine(bad), std::runtime_error);

    // Written for a program whose path has a blank and a quote, the entry
    // passes the desktop's validator.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is installed by tools/install-deps.sh";
    TXdgAssociations desktop;
    desktop.Program = Home("my \"best\" programs/sonavia");
    desktop.Register("application/x-sonavia-song");
    QProcess check;
    check.start(validator, {Applications() + "/sonavia.desktop"});
    ASSERT_TRUE(check.waitForFinished(10000));
    const QString said = QString::fromLocal8Bit(check.readAllStandardOutput() + check.readAllStandardError());
    EXPECT_EQ(check.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("error")) << said.toStdString();
    EXPECT_TRUE(ReadText(MimeApps()).contains("application/x-sonavia-song=sonavia.desktop"));
}

TEST_F(FileAssoc, WithoutXdgMimeTheDialogSaysSoAndWritesNothing)
{
    QDir().mkpath(Home("empty-bin"));
    TScopedEnv path({{"PATH", Home("empty-bin")}});
    TFileAssocDlg dialog;
    dialog.ReadAssociations();
    EXPECT_EQ(dialog.NameLabels[0]->text().toStdString(), Text(7857));
    EXPECT_NE(dialog.CommandLabels[0]->text().toStdString().find("xdg-mime"), std::string::npos);
    {
        TBoxAnswers answers({1});
        dialog.RegisterRow(1);
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_NE(answers.Shown()[0].find("xdg-mime"), std::string::npos) << answers.Shown()[0];
        EXPECT_NE(answers.Shown()[0].find("xdg-utils"), std::string::npos) << answers.Shown()[0];
    }
    EXPECT_FALSE(QFile::exists(Applications() + "/sonavia.desktop"));
    EXPECT_FALSE(QFile::exists(MimeApps()));
    // The first-start page names the failure alike.
    EXPECT_NE(RegisterMidiFiles().find("xdg-mime"), std::string::npos);
}

TEST_F(FileAssoc, TheFirstStartBoxRegistersMidiFilesOnlyWhenChecked)
{
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        TStartSettingsDlg page;
        page.CheckBox1->setChecked(checked);
        page.NextBtnClick();
        EXPECT_EQ(ReadText(MimeApps()).contains("audio/midi=sonavia.desktop"), checked);
        EXPECT_EQ(QFile::exists(Applications() + "/sonavia.desktop"), checked);
    }
}
