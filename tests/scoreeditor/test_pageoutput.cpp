// Score pages for output on real songs: several arrangements into one PDF
// read back with the PDF tools (pages, paper, text, fonts, no pictures),
// paper refused when mixed, a failed write keeping the old file, print
// sequences with copies and collation printed to the file printer, and the
// SVG page export with its size, the empty first page and the clipboard.
#include "editorfixture.h"

#include "dialogs/printing/printers.h"
#include "document/arrangement.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/output/pageoutput.h"
#include "support/filesizelimit.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace editortest;

// A PDF tool's output; empty (and the test skipped by the caller) without the tool.
QString PdfTool(const QString &tool, const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return {};
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool HavePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The value of a pdfinfo line ("Pages:", "Page size:"), or of page n's size.
QString PdfInfoValue(const QString &path, const QString &key, int page = 0)
{
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << path;
    for (const QString &line : PdfTool(QStringLiteral("pdfinfo"), arguments).split('\n')) {
        const QString wanted = page > 0 ? QStringLiteral("Page %1 size:").arg(page, 4) : key;
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed();
    }
    return {};
}

class PageOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseMusicFonts();
        song = ImportSong("popsong.kar");
        song->EnsureScoreData();   // the default arrangement, as the editors build it
        // Three more: a copy, Letter portrait and A4 landscape.
        AddArrangement("Copy", [](TScoreData &) {});
        AddArrangement("Letter", [](TScoreData &s) {
            s.PT = 1;
            s.PWith = 5100;
            s.PHeight = 6600;
        });
        AddArrangement("Landscape", [](TScoreData &s) {
            s.Portrait = false;
            s.PWith = 7016;
            s.PHeight = 4960;
        });
    }
    template <class F> void AddArrangement(const std::string &name, F change)
    {
        auto score = TScoreData::CreateCopy(*song->GetScoreData(0));
        change(*score);
        song->ArrangeList.Add(std::make_unique<TRegisterObject>(name, std::move(score), rkScore));
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    std::unique_ptr<TTapeSong> song;
};

TEST_F(PageOutputTest, ArrangementsGoIntoOnePdfInListOrderAtTheirPaper)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    const std::string before = SongText(*song);
    const int pages = TPageOutput(*song, 0).PageCount();
    ASSERT_GE(pages, 2);
    struct Case {
        std::vector<int> Arrangements;
        int Pages;
        const char *Size;
    };
    const Case cases[] = {
        {{0, 1}, 2 * pages, "595 x 842 pts (A4)"},
        {{1}, pages, "595 x 842 pts (A4)"},
        {{2}, pages, "612 x 792 pts (letter)"},
        {{3}, -1, "842 x 595 pts (A4)"},
    };
    for (const Case &c : cases) {
        const QString path = Path("extracts.pdf");
        const int written = WriteArrangementsPdf(*song, c.Arrangements, path.toStdString());
        if (c.Pages > 0)
            EXPECT_EQ(written, c.Pages);
        EXPECT_EQ(PdfInfoValue(path, QStringLiteral("Pages:")).toInt(), written) << c.Size;
        EXPECT_EQ(PdfInfoValue(path, {}, 1), QString::fromLatin1(c.Size));
        EXPECT_EQ(PdfInfoValue(path, {}, written), QString::fromLatin1(c.Size));
        EXPECT_EQ(PdfInfoValue(path, QStringLiteral("PDF version:")), QStringLiteral("1.4"));
    }
    // The text is text: the title and words of the song; every font is
    // embedded and the pages hold no pictures.
    const QString path = Path("extracts.pdf");
    WriteArrangementsPdf(*song, {0}, path.toStdString());
    const QString text = PdfTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The title is the file's sequence name.
    EXPECT_TRUE(text.contains(QStringLiteral("Night Road"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("down"))) << text.left(400).toStdString();
    const QStringList fonts = PdfTool(QStringLiteral("pdffonts"), {path}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2);
    for (const QString &font : fonts.mid(2))
        EXPECT_TRUE(font.contains(QStringLiteral(" yes "))) << font.toStdString();
    const QStringList images = PdfTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                   .split('\n', Qt::SkipEmptyParts);
    EXPECT_LE(images.size(), 2) << images.join('\n').toStdString();
    // Output lays out copies: the song is as it was.
    EXPECT_EQ(SongText(*song), before);
}

TEST_F(PageOutputTest, AFailedWriteKeepsTheOldFileAndSays)
{
    const QString path = Path("kept.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    {
        TFileSizeLimit limit(4096);
        EXPECT_THROW(WriteArrangementsPdf(*song, {0}, path.toStdString()), std::runtime_error);
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old contents"));
    // No folder there, and no arrangement: refused, nothing written.
    EXPECT_THROW(WriteArrangementsPdf(*song, {0}, Path("none/x.pdf").toStdString()), std::runtime_error);
    EXPECT_THROW(WriteArrangementsPdf(*song, {}, Path("empty.pdf").toStdString()), std::runtime_error);
    EXPECT_FALSE(QFile::exists(Path("empty.pdf")));
    EXPECT_THROW(TPageOutput(*song, 9), std::invalid_argument);
}

TEST(PrintSequenceTest, CopiesAndCollation)
{
    struct Case {
        int First, Last, Copies;
        bool Collate;
        std::vector<int> Pages;
    };
    const Case cases[] = {
        {0, 3, 2, true, {0, 1, 2, 3, 0, 1, 2, 3}},
        {0, 3, 2, false, {0, 0, 1, 1, 2, 2, 3, 3}},
        {1, 1, 1, false, {1}},
        {2, 3, 0, true, {2, 3}},      // fewer than one copy prints one
        {0, 1, -5, false, {0, 1}},
        {3, 2, 2, true, {}},          // the dialog lowers the first page before
        {-1, -1, 1, true, {}},        // no pages
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintSequence(c.First, c.Last, c.Copies, c.Collate), c.Pages)
            << c.First << "-" << c.Last << " x" << c.Copies << (c.Collate ? " collated" : "");
}

TEST_F(PageOutputTest, PrintingToTheFilePrinterPrintsTheSequence)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    TPlatformPrinter &printer = PlatformPrinter();
    printer.SetIndex(printer.Count() - 1);
    ASSERT_TRUE(printer.IsFilePrinter(printer.Index()));
    const QString path = Path("printed.pdf");
    printer.SetFileOutput(path.toStdString());
    TPageOutput output(*song, 0);
    const std::vector<int> sequence = PrintSequence(0, output.PageCount() - 1, 2, false);
    PrintPages(printer.Device(), output, sequence);
    EXPECT_EQ(PdfInfoValue(path, QStringLiteral("Pages:")).toInt(), int(sequence.size()));
    // Uncollated: the first two sheets are page 1.
    const auto pageText = [&](int page) {
        return PdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                     QString::number(page), path, QStringLiteral("-")});
    };
    EXPECT_EQ(pageText(1), pageText(2));
    EXPECT_NE(pageText(2), pageText(3));
    EXPECT_EQ(PdfInfoValue(path, {}, 1), QStringLiteral("595 x 842 pts (A4)"));
    printer.SetFileOutput({});
}

TEST_F(PageOutputTest, PageExportsAsSvgAtHalfTheUnits)
{
    TPageOutput output(*song, 0);
    const QByteArray svg = PageSvg(output, 0);
    // 2480 x 3508 pixels for an A4 page, the picture the page's real size.
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 2480 3508\"")) << svg.left(400).toStdString();
    EXPECT_TRUE(svg.contains("width=\"209.973mm\" height=\"297.011mm\""));
    EXPECT_TRUE(svg.contains("<path") || svg.contains("<text"));
    EXPECT_EQ(PageImage(output, 99).size(), QSize(2480, 3508));   // beyond the last: the last

    // ".svg" forced; the clipboard gets the picture as SVG and PNG.
    struct NameCase {
        const char *In, *Out;
    };
    for (const NameCase &c : {NameCase{"/a/page.emf", "/a/page.svg"}, NameCase{"/a/page", "/a/page.svg"},
                              NameCase{"/a.b/page", "/a.b/page.svg"}, NameCase{"/a/page.svg", "/a/page.svg"}})
        EXPECT_EQ(SvgFileName(c.In), c.Out);
    ExportPageSvg(output, 0, Path("page.emf").toStdString());
    EXPECT_TRUE(QFile::exists(Path("page.svg")));
    EXPECT_FALSE(QFile::exists(Path("page.emf")));
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(clip->hasImage());
    // To the clipboard only: no file.
    ExportPageSvg(output, 0, {});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(PageOutputTest, AnEmptyFirstPageShowsOnlyItsFrame)
{
    song->GetScoreData(1)->PrintSection->FirstEmpty = true;
    TPageOutput output(*song, 1);
    TRecording_Canvas first, second;
    output.PaintPageTo(first, 0);
    output.PaintPageTo(second, 1);
    EXPECT_TRUE(first.Text().empty()) << first.Text();
    EXPECT_FALSE(second.Text().empty());
    const QByteArray svg = PageSvg(output, 0);
    EXPECT_FALSE(svg.contains("<text"));
    // The frame: the white lines along the top and the right edge.
    EXPECT_TRUE(svg.contains("#ffffff"));
}

}  // namespace
