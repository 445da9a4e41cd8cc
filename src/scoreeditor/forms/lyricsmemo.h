#pragma once
// The lyrics memo as the editors take it: its lines joined into one
// code-page text (each line followed by one or two blanks), with the
// mapping between the memo's places (a line break one character) and the
// text's byte offsets; and the lyrics text file the memo loads and saves.
#include "document/files/lyricsfile.h"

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


