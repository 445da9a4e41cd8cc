// Glyph sheets of the music fonts: every code of every face listed in
// glyphmap.tsv, drawn through the score's drawing surface with its code and
// meaning, at 96 and at 600 dpi, as PNG pages, one PDF and SVG pages per face
// and resolution. A report lists codes whose glyph is missing or empty, whose
// ink reaches beyond the font's ascent or descent, or whose size differs
// between the two resolutions.
//
// Usage: glyphsheet [glyphmap.tsv [fonts folder [output folder]]]
// The defaults are the source tree's data/fonts and ./glyphsheets.
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/musicfaces.h"
#include "platform/canvas/surfaces.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The code lies in 0 to 255, because ReadGlyphMap drops other rows; GlyphCode relies on this when
// it narrows it to one byte.
struct Glyph {
    int code = 0;
    QString meaning;
};

// The name serves as the font family to draw with and, without its spaces, as the base of the
// output file names.
struct Face {
    QString name;
    std::vector<Glyph> glyphs;
};

// Sheet geometry in pixels of a 96-dpi page; other resolutions scale it.
constexpr int PageWidth = 1000;
constexpr int PageHeight = 1400;
constexpr int Margin = 20;
constexpr int HeaderHeight = 40;
constexpr int CellWidth = 160;
constexpr int CellHeight = 190;
// (1000 - 40) / 160 gives 6 columns.
constexpr int Columns = (PageWidth - 2 * Margin) / CellWidth;
// (1400 - 40 - 40) / 190 is 6.9, cut to 6 rows, so a page holds 36 cells.
constexpr int Rows = (PageHeight - 2 * Margin - HeaderHeight) / CellHeight;
constexpr int CellsPerPage = Columns * Rows;
constexpr int OriginX = 40;      // glyph origin within a cell
constexpr int BaselineY = 125;
constexpr int GlyphSize = 43;    // the score's glyph size at zoom 1
constexpr int RulerStep = 20;    // a staff space in layout units

// Reads tab-separated rows of face, code and meaning. Faces keep the order in which they first
// appear, and the rows of one face need not stand together. Rows with too few fields or a bad code
// are passed over; a file without one usable row throws.
std::vector<Face> ReadGlyphMap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    std::vector<Face> faces;
    std::map<QString, size_t> index;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith("face\t"))
            continue;
        const QStringList fields = line.split('\t');
        bool ok = false;
        // With fewer than three fields ok stays false, so the row is dropped before fields[2] is
        // read.
        const int code = fields.size() >= 3 ? fields[1].toInt(&ok) : -1;
        if (!ok || code < 0 || code > 255)
            continue;
        // faces.size() is the index the face will have if it is new; for a known face the stored
        // index is kept, and the new value is ignored.
        auto [it, added] = index.try_emplace(fields[0], faces.size());
        if (added)
            faces.push_back({fields[0], {}});
        faces[it->second].glyphs.push_back({code, fields[2]});
    }
    if (faces.empty())
        throw std::runtime_error("no glyph rows in " + path.toStdString());
    return faces;
}

std::string CodePage(const QString &text)
{
    return FromQString(text);
}

std::string GlyphCode(int code)
{
    // The count form of the constructor makes code 0 a string of one zero byte instead of an empty
    // one.
    return std::string(1, char(uint8_t(code)));
}

// Splits a text into lines no wider than width in the canvas font.
std::vector<std::string> Wrapped(TWOX_Canvas &canvas, const QString &text, int32_t width)
{
    // Words are measured in the font that is set now, so the caller must choose the font first.
    std::vector<std::string> lines;
    std::string line;
    for (const QString &word : text.split(' ', Qt::SkipEmptyParts)) {
        const std::string candidate = line.empty() ? CodePage(word) : line + " " + CodePage(word);
        // A word that is too wide by itself still gets a line of its own: with an empty line the
        // test is skipped, so no empty line is pushed before it.
        if (!line.empty() && canvas.TextWidth(candidate) > width) {
            lines.push_back(line);
            line = CodePage(word);
        } else {
            line = candidate;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Draws one page of a face's sheet on the surface; k is device pixels per
// sheet pixel.
void DrawPage(TWOX_Canvas &canvas, const Face &face, int page, int pages, double k)
{
    // Positions are rounded to the nearest device pixel. At 600 dpi k is 6.25, so the margin of 20
    // becomes 125. A line of one pixel becomes 6, and thin never falls below 1.
    auto px = [k](double v) { return int32_t(std::lround(v * k)); };
    const int32_t thin = std::max(1, px(1));
    canvas.SetBkMode(bkTransparent);
    canvas.SetBrush(bsSolid, clWhite);
    canvas.SetPen(0, psClear, clWhite);
    canvas.FillRect(TRect{0, 0, px(PageWidth), px(PageHeight)});
    canvas.SetBkMode(bkTransparent);

    canvas.SetTextAlign(taLeft | taTop);
    // Sizes as the score gives them at zoom k: trunc(size x k) in 96-dpi points.
    auto zoomed = [k](int size) { return int32_t(size * k); };
    // Font sizes are cut, not rounded like positions: 14 at 600 dpi is 87.5 and becomes 87, where
    // px would give 88.
    canvas.SetFont("Arial", zoomed(14), clBlack, fsBold);
    const std::string title = CodePage(face.name) + "  -  " + std::to_string(canvas.PixelsPerInch()) + " dpi  -  page " +
                              std::to_string(page + 1) + "/" + std::to_string(pages);
    canvas.TextOut(px(Margin), px(Margin), title);

    const size_t first = size_t(page) * CellsPerPage;
    for (size_t i = first; i < std::min(face.glyphs.size(), first + CellsPerPage); ++i) {
        const Glyph &glyph = face.glyphs[i];
        // Cells fill row by row. Cell 10 is column 4 of row 1, so its corner lies at x = 20 + 4 *
        // 160 = 660 and y = 20 + 40 + 190 = 250.
        const int cell = int(i - first);
        const double cx = Margin + (cell % Columns) * CellWidth;
        const double cy = Margin + HeaderHeight + (cell / Columns) * CellHeight;

        canvas.DrawRectFrame(px(cx), px(cy), thin, px(CellWidth), px(CellHeight), clSilver);
        // Baseline, origin and a ruler of staff spaces above the baseline.
        const double ox = cx + OriginX;
        const double by = cy + BaselineY;
        canvas.DrawLineWidth(px(cx + 2), px(by), px(cx + CellWidth - 2), px(by), 0x8080FF, thin);
        canvas.DrawLineWidth(px(ox), px(cy + 18), px(ox), px(by + 12), 0xFFA0A0, thin);
        // y grows downward, so the negative units lie above the baseline: six ticks from 100 units
        // up to the baseline itself.
        for (int units = -100; units <= 0; units += RulerStep)
            canvas.DrawLineWidth(px(cx + 4), px(by + units), px(cx + 12), px(by + units), 0xA0A0A0, thin);

        canvas.SetTextAlign(taLeft | taTop);
        canvas.SetFont("Arial", zoomed(9), clBlack, fsBold);
        std::string label = std::to_string(glyph.code);
        // Printable ASCII codes also show their character, so 65 is labelled "65  A". Space and
        // the control codes would show nothing useful.
        if (glyph.code > 32 && glyph.code < 127)
            label += "  " + GlyphCode(glyph.code);
        canvas.TextOut(px(cx + 4), px(cy + 2), label);

        // Baseline alignment puts the glyph's origin on the crossing of the two guide lines, so
        // its ink can be read against the ruler. The text after it needs top alignment again.
        canvas.SetTextAlign(taLeft | taBaseline);
        canvas.SetFont(CodePage(face.name), zoomed(GlyphSize), clBlack, 0);
        canvas.TextOut(px(ox), px(by), GlyphCode(glyph.code));

        canvas.SetTextAlign(taLeft | taTop);
        canvas.SetFont("Arial", zoomed(7), 0x404040, 0);
        // Has to follow SetFont, since the height is that of the font in use.
        const int32_t lineHeight = canvas.TextHeight("Xg");
        int32_t y = px(cy + BaselineY + 16);
        for (const std::string &line : Wrapped(canvas, glyph.meaning, px(CellWidth - 8))) {
            // A meaning too long for its cell loses its last lines instead of running into the
            // cell below. At 96 dpi the text has the pixels from 141 to 189 of the cell.
            if (y + lineHeight > px(cy + CellHeight - 1))
                break;
            canvas.TextOut(px(cx + 4), y, line);
            y += lineHeight;
        }
    }
}

// Rounds up: 36 glyphs fill one page, 37 need two.
int PageCount(const Face &face)
{
    return int((face.glyphs.size() + CellsPerPage - 1) / CellsPerPage);
}

// The resolution is part of the name, so the 600-dpi files do not overwrite the 96-dpi ones.
QString FileBase(const QString &folder, const Face &face, int dpi)
{
    QString name = face.name;
    name.remove(' ');
    return folder + "/" + name + "-" + QString::number(dpi);
}

void WritePngs(const QString &folder, const Face &face, int dpi)
{
    const double k = dpi / 96.0;
    for (int page = 0; page < PageCount(face); ++page) {
        QImage image(int(std::lround(PageWidth * k)), int(std::lround(PageHeight * k)), QImage::Format_RGB32);
        // QImage keeps its resolution as dots per metre: 96 dpi is rounded to 3780 and 600 dpi to
        // 23622. It has to be set before a canvas is made on the image.
        const int dotsPerMeter = int(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::white);
        {
            // The block ends the canvas before the image is saved, so nothing is still painting on
            // it.
            TBitmap_Canvas canvas(&image);
            DrawPage(canvas, face, page, PageCount(face), k);
        }
        const QString path = FileBase(folder, face, dpi) + "-p" + QString::number(page + 1) + ".png";
        if (!image.save(path))
            throw std::runtime_error("cannot write " + path.toStdString());
    }
}

void WritePdf(const QString &folder, const Face &face, int dpi)
{
    const QString path = FileBase(folder, face, dpi) + ".pdf";
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    // The page is 1000/96 by 1400/96 inches, which at 600 dpi gives 6250 by 8750 device pixels,
    // the same area that DrawPage fills with k = 6.25.
    writer.setPageSize(QPageSize(QSizeF(PageWidth / 96.0, PageHeight / 96.0), QPageSize::Inch));
    // The sheet draws its own margin; a page margin on top would shift it and cut its far edges.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    TPDF_Canvas canvas(&writer);
    for (int page = 0; page < PageCount(face); ++page) {
        // QPdfWriter opens its first page by itself, so a call before page 0 would leave an empty
        // page in front.
        if (page > 0)
            writer.newPage();
        DrawPage(canvas, face, page, PageCount(face), dpi / 96.0);
    }
    canvas.EndPaint();
}

void WriteSvgs(const QString &folder, const Face &face, int dpi)
{
    const double k = dpi / 96.0;
    const QSize size(int(std::lround(PageWidth * k)), int(std::lround(PageHeight * k)));
    for (int page = 0; page < PageCount(face); ++page) {
        // Each page needs a generator of its own, since one generator writes one file.
        QSvgGenerator generator;
        generator.setFileName(FileBase(folder, face, dpi) + "-p" + QString::number(page + 1) + ".svg");
        generator.setResolution(dpi);
        generator.setSize(size);
        // The view box equals the size, so one drawing unit is one device pixel, as DrawPage
        // expects.
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(face.name);
        TMeta_Canvas canvas(&generator);
        DrawPage(canvas, face, page, PageCount(face), k);
        canvas.EndPaint();
    }
}

// ---- Checks ------------------------------------------------------------------------

// The ink of one glyph in layout units (y up from the baseline); empty when
// nothing is drawn.
struct InkBox {
    // While this is true the four sides are just zeros and must not be compared.
    bool empty = true;
    double left = 0, right = 0, bottom = 0, top = 0;
};

// Draws the glyph in black on a white image, finds the bounds of the pixels that are not white,
// and divides by k, so that results at different resolutions can be compared.
InkBox MeasureGlyph(const QString &face, int code, int dpi)
{
    const double k = dpi / 96.0;
    // The image is 480 units square, with the origin 120 from the left and 320 from the top. Ink
    // more than 320 above or 160 below the baseline is cut off and not measured. At 600 dpi the
    // side is 3000 pixels.
    const int size = int(std::lround(480 * k));
    const int ox = size / 4;
    const int by = size * 2 / 3;
    QImage image(size, size, QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        TBitmap_Canvas canvas(&image);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taBaseline);
        // Cut like the sizes in DrawPage, 43 * 6.25 = 268.75 to 268, so the check measures the
        // size that the sheet shows.
        canvas.SetFont(CodePage(face), int32_t(GlyphSize * k), clBlack, 0);
        canvas.TextOut(ox, by, GlyphCode(code));
    }
    // The bounds start inside out, so the first ink pixel sets all four; maxX still at -1
    // afterwards means a blank image.
    int minX = size, maxX = -1, minY = size, maxY = -1;
    for (int y = 0; y < size; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The mask leaves out the unused top byte. Grey pixels from smoothed edges count as ink
        // too.
        for (int x = 0; x < size; ++x)
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    InkBox box;
    if (maxX < 0)
        return box;
    box.empty = false;
    box.left = (minX - ox) / k;
    // The + 1 takes the far edge of the last pixel. At 96 dpi, ink in columns 125 to 129 gives
    // left 5 and right 10. The bottom does the same, so ink that ends in the row just above the
    // baseline has bottom 0.
    box.right = (maxX + 1 - ox) / k;
    box.top = (by - minY) / k;
    box.bottom = (by - maxY - 1) / k;
    return box;
}

QString Units(double v)
{
    return QString::number(v, 'f', 1);
}

// Checks every glyph of a face; returns the lines of the report.
QStringList CheckFace(const Face &face)
{
    QStringList problems;
    const QFont font = MakeCanvasFont(CodePage(face.name));
    QFont sized = font;
    sized.setPointSizeF(GlyphSize);
    QImage reference(1, 1, QImage::Format_RGB32);
    const QFontMetricsF metrics(sized, &reference);   // 96 dpi: pixels are layout units
    // QFontInfo names the family Qt really picked. If it is a substitute, this is reported once
    // and the glyphs are still checked, but then as those of the substitute.
    const bool installed = QFontInfo(font).family() == face.name;
    if (!installed)
        problems << face.name + "\t-\tface not installed (drawn in " + QFontInfo(font).family() + ")";
    for (const Glyph &glyph : face.glyphs) {
        const QString where = face.name + "\t" + QString::number(glyph.code) + "\t";
        // Symbol fonts keep their byte codes in the private range from U+F000, so code 65 is
        // looked up as U+F041.
        if (!metrics.inFont(QChar(char16_t(0xF000 + glyph.code)))) {
            problems << where + "no glyph in the font\t" + glyph.meaning;
            continue;
        }
        const InkBox screen = MeasureGlyph(face.name, glyph.code, 96);
        const InkBox print = MeasureGlyph(face.name, glyph.code, 600);
        // These words in the meaning excuse a glyph without ink, and nothing else: if it does
        // draw, the checks below apply to it.
        const bool blank = glyph.meaning.contains("blank") || glyph.meaning.contains("never drawn");
        if (screen.empty || print.empty) {
            if (!blank)
                problems << where + "glyph draws nothing\t" + glyph.meaning;
            continue;
        }
        // bottom is negative below the baseline, hence the minus sign. One unit of slack allows
        // for edges rounded to whole pixels.
        if (screen.top > metrics.ascent() + 1 || -screen.bottom > metrics.descent() + 1)
            problems << where + "ink from " + Units(screen.bottom) + " to " + Units(screen.top) +
                            " units leaves the font's ascent " + Units(metrics.ascent()) + " / descent " +
                            Units(metrics.descent()) + "\t" + glyph.meaning;
        // Font sizes are whole points of the device; the size at 600 dpi may
        // differ from the exact one by that rounding, more is a fault of the glyph.
        const double k = 600 / 96.0;
        // Worked through: 268.75 is cut to 268, 268 * 96 / 600 = 42.88 rounds to 43, and the exact
        // size is 43 too, so the scale is 1 for the present GlyphSize. Another size may give a
        // different value.
        const double printScale = std::nearbyint(int32_t(GlyphSize * k) * 96.0 / 600) / (GlyphSize * k * 96.0 / 600);
        // Two units plus two percent of the longer side: a glyph 50 units high may differ by 3.
        const double tolerance = 2.0 + 0.02 * std::max(screen.top - screen.bottom, screen.right - screen.left);
        // The four edges are compared one by one, so a glyph of the right size in the wrong place
        // is reported as well.
        if (std::abs(print.top / printScale - screen.top) > tolerance ||
            std::abs(print.bottom / printScale - screen.bottom) > tolerance ||
            std::abs(print.right / printScale - screen.right) > tolerance ||
            std::abs(print.left / printScale - screen.left) > tolerance)
            problems << where + "size differs: 96 dpi x " + Units(screen.left) + ".." + Units(screen.right) + " y " +
                            Units(screen.bottom) + ".." + Units(screen.top) + ", 600 dpi x " +
                            Units(print.left / printScale) + ".." + Units(print.right / printScale) + " y " +
                            Units(print.bottom / printScale) + ".." + Units(print.top / printScale) + "\t" +
                            glyph.meaning;
    }
    return problems;
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when the application object is made, so this must come first. A
    // platform already set by the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // value() gives an empty string for a missing index, so args[i] is read only when it exists.
    // An empty argument also means the default.
    auto argument = [&args](int i, const QString &fallback) { return args.value(i).isEmpty() ? fallback : args[i]; };
    const QString data = QStringLiteral(GLYPHSHEET_DATA_DIR);
    const QString mapPath = argument(1, data + "/fonts/glyphmap.tsv");
    const QString fontFolder = argument(2, data + "/fonts");
    const QString outFolder = argument(3, QStringLiteral("glyphsheets"));
    try {
        // Runs after the application object exists and before the first drawing. A font that fails
        // to load does not stop the run; CheckFace reports the face if Qt then has to replace it.
        for (const QFileInfo &file : QDir(fontFolder).entryInfoList({"*.ttf"}, QDir::Files))
            if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) < 0)
                std::fprintf(stderr, "cannot load %s\n", qPrintable(file.fileName()));
        if (!QDir().mkpath(outFolder))
            throw std::runtime_error("cannot create " + outFolder.toStdString());
        const std::vector<Face> faces = ReadGlyphMap(mapPath);
        QStringList report;
        for (const Face &face : faces) {
            std::printf("%s: %zu codes\n", qPrintable(face.name), face.glyphs.size());
            for (int dpi : {96, 600}) {
                WritePngs(outFolder, face, dpi);
                WritePdf(outFolder, face, dpi);
                WriteSvgs(outFolder, face, dpi);
            }
            report << CheckFace(face);
        }
        QFile out(outFolder + "/report.tsv");
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            throw std::runtime_error("cannot write the report");
        // A last line break is added only when there are rows, so a report without problems is
        // just the heading line.
        out.write(("face\tcode\tproblem\tmeaning\n" + report.join('\n') + (report.isEmpty() ? "" : "\n")).toUtf8());
        std::printf("%lld problems, see %s\n", static_cast<long long>(report.size()),
                    qPrintable(out.fileName()));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "glyphsheet: %s\n", error.what());
        return 1;
    }
    // Problems in the report do not change the exit code; 1 stands for an exception.
    return 0;
}
