/*
 * Turns the raw text of a score's head into lines fit to print. HeadTextLines takes HTML apart
 * into trimmed lines: it removes the tags first and then hands each line to
 * WithHtmlEntitiesDecoded. The two Finish functions work on the comment lines of a score, one for
 * lines coming from a stored layout and one for lines coming from a file. Both look for bare
 * labels with IsBareHeadLabel and write the song's tempo with MetronomeMarkText. That text is read
 * as a mark only together with the line's music-font flag, so text and flag have to be changed
 * together.
 */
#include "document/pagehead.h"

#include "document/song.h"
#include "foundation/codepage.h"
#include "layout/printsection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace {

// Only spaces and tabs are trimmed, and lower case is made byte by byte, which is enough for the
// ASCII endings compared in IsBareHeadLabel.
std::string LowerTrimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::string t = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    for (char &c : t)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// The named references a copyright or title line carries.
struct NamedEntity {
    const char *Name;
    uint32_t Code;
};
// Names are compared with their case, so "&Copy;" is not found and stays in the text as written.
constexpr std::array<NamedEntity, 14> HeadEntities{{{"amp", '&'},
                                                    {"lt", '<'},
                                                    {"gt", '>'},
                                                    {"quot", '"'},
                                                    {"apos", '\''},
                                                    {"nbsp", 0xA0},
                                                    {"copy", 0xA9},
                                                    {"reg", 0xAE},
                                                    {"trade", 0x2122},
                                                    {"ndash", 0x2013},
                                                    {"mdash", 0x2014},
                                                    {"hellip", 0x2026},
                                                    {"laquo", 0xAB},
                                                    {"raquo", 0xBB}}};

// The character of the reference "&...;" whose name (without "&" and ";")
// is given; 0 for none.
uint32_t EntityCode(const std::string &name)
{
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        // Seven digits hold the highest code point in either base and keep strtoul far from
        // overflow; "#0000065" still gives "A".
        if (digits.empty() || digits.size() > 7)
            return 0;
        // strtoul would itself accept a sign or leading blanks and stop at the first bad
        // character, so each character is checked beforehand.
        for (char c : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
                return 0;
        const unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        // Surrogates and values above 0x10FFFF have no UTF-8 form. They give 0, like an unknown
        // name, and the caller leaves the reference as text.
        return code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? uint32_t(code) : 0;
    }
    for (const NamedEntity &e : HeadEntities)
        if (name == e.Name)
            return e.Code;
    return 0;
}

}   // namespace

bool IsBareHeadLabel(const std::string &text)
{
    const std::string t = LowerTrimmed(text);
    if (t.empty())
        return false;
    // The space before "by" and "von" keeps words such as "Ruby" from counting as labels. "Words
    // by" is a label, "Words by Anna" is not.
    return t.back() == ':' || t.ends_with(" by") || t.ends_with(" von") || t == "by" || t == "von";
}

std::string MetronomeMarkText(int32_t tempo) { return "[ = " + std::to_string(tempo); }

bool IsMetronomeMark(const std::string &text, bool musicFont)
{
    // Something must stand before the "=", as the note sign does in "[=60". From the first
    // non-blank after it to the last non-blank of the text only digits may follow, so "[ = 64 "
    // passes and "[ = 64 bpm" does not.
    const size_t equals = text.find('=');
    if (!musicFont || equals == std::string::npos || equals == 0)
        return false;
    const size_t first = text.find_first_not_of(' ', equals + 1);
    if (first == std::string::npos)
        return false;
    const size_t last = text.find_last_not_of(' ');
    for (size_t i = first; i <= last; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

void FinishTakenHead(const TTapeSong &song, const THeadLines &current, THeadLines &taken)
{
    // The slots refer to the strings and flags of taken, so writing to a slot changes the caller's
    // lines. The right lines have no music-font flag; their null pointer keeps them from being
    // read as metronome marks.
    struct TSlot {
        std::string &Taken;
        bool *TakenCoded;
        const std::string &Current;
        bool CurrentCoded;
    };
    TSlot lines[] = {{taken.TeL1, &taken.TeL1WOXF, current.TeL1, current.TeL1WOXF},
                     {taken.TeL2, &taken.TeL2WOXF, current.TeL2, current.TeL2WOXF},
                     {taken.TeR1, nullptr, current.TeR1, false},
                     {taken.TeR2, nullptr, current.TeR2, false}};
    // The tempo the song starts with: an entry within its first quarter, else the one in force at 0.
    int32_t tempo = 0, at = 0;
    if (song.GlobalCtrlColl.FindNextTempo(0, tempo, at) != 1 || at >= song.ppQTickerRes || tempo <= 0)
        tempo = song.TempoAt(0);
    bool layoutMark = false;
    // This pass ends before labels are replaced, because a mark in the second line must already be
    // known when the first line's label is handled.
    for (TSlot &slot : lines)
        if (IsMetronomeMark(slot.Taken, slot.TakenCoded && *slot.TakenCoded)) {
            slot.Taken = MetronomeMarkText(tempo);
            layoutMark = true;
        }
    for (TSlot &slot : lines) {
        if (!IsBareHeadLabel(slot.Taken))
            continue;
        // With "Tempo:" and "[=60" taken over a current first line "[ = 90", the label is emptied
        // instead of bringing back a second mark.
        const bool own = !slot.Current.empty() && !IsBareHeadLabel(slot.Current) &&
                         !(layoutMark && IsMetronomeMark(slot.Current, slot.CurrentCoded));
        slot.Taken = own ? slot.Current : std::string();
        // An emptied line keeps the font it had: nothing of it changes.
        if (slot.TakenCoded)
            *slot.TakenCoded = slot.CurrentCoded;
    }
}

void FinishFileHead(const TTapeSong &song, TPrintSectionData &section)
{
    // Labels go first, so that a line they occupied is free for the mark below.
    for (std::string *line : {&section.TeL1, &section.TeL2, &section.TeR1, &section.TeR2})
        if (IsBareHeadLabel(*line))
            line->clear();
    // The tempo the file starts with: an entry within the first quarter.
    int32_t tempo = 0, at = 0;
    if (song.GlobalCtrlColl.FindNextTempo(0, tempo, at) != 1 || at >= song.ppQTickerRes || tempo <= 0)
        return;
    const std::string value = std::to_string(tempo);
    // The digits count wherever they stand: at tempo 96 the line "Tempo: 96 bpm" already holds the
    // value and no mark is written.
    for (const std::string *line : {&section.TeL1, &section.TeL2, &section.TeR1, &section.TeR2})
        if (line->find(value) != std::string::npos)
            return;
    // When both left lines are taken no mark is written; the right lines have no music-font flag
    // to carry one.
    if (section.TeL2.empty()) {
        section.TeL2 = MetronomeMarkText(tempo);
        section.TeL2WOXF = true;
    } else if (section.TeL1.empty()) {
        section.TeL1 = MetronomeMarkText(tempo);
        section.TeL1WOXF = true;
    }
}

namespace {

// The tag name of an HTML tag at text[at] ("<br/>", "</a>", "<a href=...>"),
// in lower case, and where the tag ends; empty where no tag starts there.
std::string HtmlTagAt(const std::string &text, size_t at, size_t &end)
{
    constexpr size_t LongestTag = 400;
    size_t i = at + 1;
    if (i < text.size() && text[i] == '/')
        ++i;
    std::string name;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        name += char(std::tolower(static_cast<unsigned char>(text[i++])));
    // The character after the name decides whether this is a tag, so "a < b" and "<3" remain
    // ordinary text.
    if (name.empty() || i >= text.size() || (text[i] != '>' && text[i] != '/' && text[i] != ' '))
        return {};
    end = text.find('>', i);
    // A missing ">", a distant one or another "<" before it means plain text. end may have been
    // changed even then, so it counts only with a non-empty name.
    if (end == std::string::npos || end - at > LongestTag || text.find('<', i) < end)
        return {};
    return name;
}

}   // namespace

std::vector<std::string> HeadTextLines(const std::string &utf8)
{
    std::string plain;
    for (size_t i = 0; i < utf8.size(); ++i) {
        size_t end = 0;
        if (utf8[i] == '<') {
            if (const std::string tag = HtmlTagAt(utf8, i, end); !tag.empty()) {
                if (tag == "br" || tag == "p" || tag == "div" || tag == "li" || tag == "tr")
                    plain += '\n';
                else if (!plain.empty() && plain.back() != ' ' && plain.back() != '\n' && end + 1 < utf8.size() &&
                         utf8[end + 1] != ' ')
                    plain += ' ';   // a word stays apart from the next
                i = end;
                continue;
            }
        }
        // A CR LF pair gives two breaks; the empty line between them is dropped further down.
        plain += utf8[i] == '\r' ? '\n' : utf8[i];
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= plain.size()) {
        const size_t stop = std::min(plain.find('\n', start), plain.size());
        // Decoding after the tags are gone keeps "&lt;br&gt;" as the visible text "<br>" instead
        // of a line break.
        std::string line = WithHtmlEntitiesDecoded(plain.substr(start, stop - start));
        std::replace(line.begin(), line.end(), '\t', ' ');
        // Spaces and no-break spaces may alternate, so both ends are trimmed again until a round
        // removes nothing.
        for (bool trimmed = true; trimmed;) {
            trimmed = false;
            for (const std::string_view blank : {std::string_view(" "), std::string_view("\xC2\xA0")}) {
                for (; line.starts_with(blank); trimmed = true)
                    line.erase(0, blank.size());
                for (; line.ends_with(blank); trimmed = true)
                    line.resize(line.size() - blank.size());
            }
        }
        if (!line.empty())
            lines.push_back(std::move(line));
        start = stop + 1;
    }
    return lines;
}

std::string WithHtmlEntitiesDecoded(const std::string &utf8)
{
    constexpr size_t LongestName = 10;
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '&') {
            const size_t end = utf8.find(';', i + 1);
            // The length limit keeps a lone "&" from pairing with a far semicolon. Decoded text is
            // not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
            if (end != std::string::npos && end - i - 1 <= LongestName) {
                if (const uint32_t code = EntityCode(utf8.substr(i + 1, end - i - 1))) {
                    AppendUtf8(out, code);
                    i = end;
                    continue;
                }
            }
        }
        out += utf8[i];
    }
    return out;
}
