/*
 * Joins memo lines into one encoded text and converts places between the two. The constructor
 * records where each line starts in both, and the two lookups search these records, re-encoding
 * part of a line because a character may take more than one byte.
 */
#include "scoreeditor/forms/lyricsmemo.h"

#include "foundation/codepage.h"


#include <algorithm>


// With the lines "ab" and "c" and two blanks the text is "ab  c  ". The second line starts at memo
// place 3, after one line break, and at text offset 4.
TMemoText::TMemoText(const QStringList &lines, int blanks) : blanks_(blanks)
{
    int memo = 0;
    for (const QString &line : lines) {
        TLinePlace place;
        place.Line = line;
        place.MemoStart = memo;
        place.TextStart = int32_t(text_.size());
        const std::string bytes = FromQString(line);
        place.Bytes = int32_t(bytes.size());
        text_ += bytes;
        text_.append(size_t(blanks), ' ');
        memo += int(line.size()) + 1;
        lines_.push_back(std::move(place));
    }
}

int32_t TMemoText::TextPosition(int memoPosition) const
{
    for (const TLinePlace &line : lines_)
        if (memoPosition >= line.MemoStart && memoPosition <= line.MemoStart + line.Line.size()) {
            const int inLine = memoPosition - line.MemoStart;
            // Encodes just the part left of the place; its byte count is the offset within the
            // line.
            return line.TextStart + int32_t(FromQString(line.Line.left(inLine)).size());
        }
    return int32_t(text_.size());
}

int TMemoText::MemoPosition(int32_t textPosition) const
{
    for (const TLinePlace &line : lines_) {
        if (textPosition < line.TextStart || textPosition >= line.TextStart + line.Bytes + blanks_)
            continue;
        const int32_t inLine = textPosition - line.TextStart;
        if (inLine >= line.Bytes)
            return line.MemoStart + int(line.Line.size());
        // The first character whose bytes reach the offset.
        for (int k = 0; k <= line.Line.size(); ++k)
            if (int32_t(FromQString(line.Line.left(k)).size()) >= inLine)
                return line.MemoStart + k;
    }
    return lines_.empty() ? 0 : lines_.back().MemoStart + int(lines_.back().Line.size());
}

QStringList MemoLines(const QString &plainText)
{
    // Splitting an empty string would give one empty line instead of none.
    if (plainText.isEmpty())
        return {};
    return plainText.split(QLatin1Char('\n'));
}
