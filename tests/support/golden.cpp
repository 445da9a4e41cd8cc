/*
 * Compares a test's text or picture with a stored expected file and explains a mismatch in the
 * assertion's message. Both comparisons take the same path: in update mode the result replaces the
 * expected file and nothing is compared; otherwise the file is loaded, and on a mismatch or a
 * missing file the result is written to a temporary folder that the message names. Text is
 * compared line by line and pictures pixel by pixel within a tolerance.
 */
#include "support/golden.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The most lines shown from each side of a text difference.
constexpr size_t ShownLines = 6;

// Carriage returns are dropped, so a file with CRLF endings equals one with LF. A final newline
// adds no empty line: "a\nb\n" and "a\nb" both give two lines, and an empty text gives none.
std::vector<std::string> Lines(std::string text)
{
    std::erase(text, '\r');
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves the earlier file whole.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Where the run's result goes when it does not match.
QString ActualCopyPath(const std::string &expectedPath)
{
    // Only the file name is kept, so expected files of the same name in different folders share
    // one copy, and the last mismatch wins.
    return QDir::tempPath() + "/sonavia-golden/" + QFileInfo(QString::fromStdString(expectedPath)).fileName();
}

std::string Hint(const std::string &expectedPath, bool written)
{
    std::string hint = "\nSONAVIA_UPDATE_GOLDEN=1 rewrites the expected file from the run.";
    // The path is named only when the copy was really written.
    if (written)
        hint = "\nThe run's result is in " + ActualCopyPath(expectedPath).toStdString() + "." + hint;
    return hint;
}

::testing::AssertionResult Updated(const std::string &path, const QByteArray &bytes)
{
    // Success here means only that the file was written. An update run therefore passes whatever
    // the result looks like.
    if (!WriteFile(QString::fromStdString(path), bytes))
        return ::testing::AssertionFailure() << "cannot write the expected file " << path;
    std::fprintf(stderr, "golden file written: %s\n", path.c_str());
    return ::testing::AssertionSuccess();
}

QByteArray PngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::string NumberedLine(const char *side, size_t index, const std::vector<std::string> &lines)
{
    return std::string("  ") + side + " " + std::to_string(index + 1) + ": " + lines[index] + "\n";
}

}  // namespace

// Unset, empty and "0" mean off; any other value, even "no", means on.
bool UpdatingGoldenFiles()
{
    const char *value = std::getenv("SONAVIA_UPDATE_GOLDEN");
    return value && *value && std::string(value) != "0";
}

::testing::AssertionResult MatchesGoldenText(const std::string &actual, const std::string &expectedPath)
{
    const QByteArray actualBytes = QByteArray::fromStdString(actual);
    // Decided before the expected file is opened, so an update run can also create a file that
    // does not exist yet.
    if (UpdatingGoldenFiles())
        return Updated(expectedPath, actualBytes);
    QFile file(QString::fromStdString(expectedPath));
    if (!file.open(QIODevice::ReadOnly)) {
        const bool written = WriteFile(ActualCopyPath(expectedPath), actualBytes);
        return ::testing::AssertionFailure() << "the expected file " << expectedPath << " is missing"
                                             << Hint(expectedPath, written);
    }
    const std::vector<std::string> expected = Lines(file.readAll().toStdString());
    const std::vector<std::string> got = Lines(actual);
    if (expected == got)
        return ::testing::AssertionSuccess();

    // The differing stretch between the common start and the common end.
    size_t first = 0;
    while (first < expected.size() && first < got.size() && expected[first] == got[first])
        ++first;
    size_t tail = 0;
    // The bounds keep the common end from reaching into the common start. With expected a b b c
    // and got a b c, first is 2 and tail stops at 1; without the bound it would count the same b
    // twice and reach 2, placing the end of got before first.
    while (tail < expected.size() - first && tail < got.size() - first &&
           expected[expected.size() - 1 - tail] == got[got.size() - 1 - tail])
        ++tail;
    std::string report = "the recording differs from " + expectedPath + " from line " + std::to_string(first + 1) +
                         " (expected " + std::to_string(expected.size()) + " lines, got " +
                         std::to_string(got.size()) + "):\n";
    const size_t expectedEnd = std::min(expected.size() - tail, first + ShownLines);
    const size_t gotEnd = std::min(got.size() - tail, first + ShownLines);
    for (size_t i = first; i < expectedEnd; ++i)
        report += NumberedLine("expected", i, expected);
    for (size_t i = first; i < gotEnd; ++i)
        report += NumberedLine("actual  ", i, got);
    // Marks that at least one side differs in more lines than are shown.
    if (expected.size() - tail > expectedEnd || got.size() - tail > gotEnd)
        report += "  ...\n";
    const bool written = WriteFile(ActualCopyPath(expectedPath), actualBytes);
    return ::testing::AssertionFailure() << report << Hint(expectedPath, written);
}

::testing::AssertionResult MatchesGoldenImage(const QImage &actual, const std::string &expectedPath, int tolerance)
{
    // Both pictures are brought to one format, so that a difference in storage alone does not
    // count as a difference in pixels.
    const QImage got = actual.convertToFormat(QImage::Format_ARGB32);
    const QByteArray png = PngBytes(got);
    if (UpdatingGoldenFiles())
        return Updated(expectedPath, png);
    const QImage loaded(QString::fromStdString(expectedPath));
    if (loaded.isNull()) {
        const bool written = WriteFile(ActualCopyPath(expectedPath), png);
        return ::testing::AssertionFailure() << "the expected picture " << expectedPath << " is missing or unreadable"
                                             << Hint(expectedPath, written);
    }
    const QImage expected = loaded.convertToFormat(QImage::Format_ARGB32);
    // Checked before the pixel loop, which uses the result's coordinates to read the expected
    // picture.
    if (expected.size() != got.size()) {
        const bool written = WriteFile(ActualCopyPath(expectedPath), png);
        return ::testing::AssertionFailure()
               << "the picture is " << got.width() << " x " << got.height() << ", " << expectedPath << " is "
               << expected.width() << " x " << expected.height() << Hint(expectedPath, written);
    }
    int64_t count = 0;
    int largest = 0;
    QRect area;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // The largest difference of a single channel counts, not the sum. Channels that are
            // off by 2, 0, 5 and 0 give 5, which passes at tolerance 5 and fails at 4.
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (difference > tolerance) {
                ++count;
                largest = std::max(largest, difference);
                // Grows to the smallest rectangle around the differing pixels: (2, 3) and (5, 4)
                // give x 2, y 3, 4 x 2. The first union with the empty rectangle gives just that
                // pixel.
                area |= QRect(x, y, 1, 1);
            }
        }
    if (count == 0)
        return ::testing::AssertionSuccess();
    const bool written = WriteFile(ActualCopyPath(expectedPath), png);
    return ::testing::AssertionFailure() << count << " pixels differ from " << expectedPath << " by more than "
                                         << tolerance << " (up to " << largest << "), in the area x " << area.x()
                                         << ", y " << area.y() << ", " << area.width() << " x " << area.height()
                                         << Hint(expectedPath, written);
}
