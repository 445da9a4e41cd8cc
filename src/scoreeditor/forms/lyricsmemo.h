#pragma once
// The lyrics memo as the editors take it: its lines joined into one
// code-page text (each line followed by one or two blanks), with the
// mapping between the memo's places (a line break one character) and the
// text's byte offsets; and the lyrics text file the memo loads and saves.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class TMemoText {
public:
    // blanks: what follows every line in the text (2 taking over, 1 auto insert).
    TMemoText(const QStringList &lines, int blanks);
    const std::string &Text() const { return text_; }
    // The text offset of a memo place; past the last line: the text's length.
    int32_t TextPosition(int memoPosition) const;
    // The memo place of a text offset; within a line's blanks: its end.
    int MemoPosition(int32_t textPosition) const;

private:
    struct TLinePlace {
        QString Line;
        int MemoStart = 0;
        int32_t TextStart = 0, Bytes = 0;
    };
    std::string text_;
    std::vector<TLinePlace> lines_;
    int blanks_;
};

// The memo's lines; none for an empty memo.
QStringList MemoLines(const QString &plainText);

// A lyrics file read: UTF-8 when the bytes are valid UTF-8, else the
// program's code page; CR, LF and CR LF end lines. Refused (false, the
// reason in error) above 1 MB, with a NUL byte or unreadable.
bool ReadLyricsFile(const std::string &path, QStringList &lines, std::string &error);
constexpr int64_t LyricsFileLimit = 1 << 20;
// The lines in the code page, each ended by CR LF, written beside the file
// and renamed into place. False with the reason in error: a character the
// code page lacks (named, nothing written) or a failed write.
bool WriteLyricsFile(const std::string &path, const QStringList &lines, std::string &error);
