/*
 * Compares, case-folds and wildcard-matches German text, for both UTF-16 views and UTF-8 byte
 * ranges. Each reader yields code points, and texts that carry combining marks are NFC-composed
 * first so that a decomposed umlaut counts as the composed one. KeyStream turns code points into
 * the units of one level: Primary drops accents and case, Folded drops case only, and both make ß
 * and ẞ into "ss". compareLevels walks Primary, then Folded, then case, and a final code-point
 * pass separates texts that differ only in spelling. Plain ASCII input takes byte-wise shortcuts
 * that give the same results.
 */
#include "platform/db/GermanText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace kolvu::db {

namespace {

constexpr char32_t kSharpS = 0x00DF;
constexpr char32_t kCapitalSharpS = 0x1E9E;
constexpr char32_t kBad = 0xFFFD;

inline char32_t asciiLower(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
inline bool asciiUpper(char32_t c) {
    return c >= 'A' && c <= 'Z';
}

template <typename C> bool isAscii(const C* s, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<char32_t>(s[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Code points of UTF-16 text.
struct Utf16Reader {
    const char16_t* p;
    const char16_t* end;

    // An unpaired surrogate is not rejected: it comes out as its own code point.
    bool next(char32_t& c) {
        if (p == end) {
            return false;
        }
        const char16_t u = *p++;
        if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(u, *p++);
        } else {
            c = u;
        }
        return true;
    }
};

// Code points of UTF-8 text; a broken sequence reads as U+FFFD.
struct Utf8Reader {
    const unsigned char* p;
    const unsigned char* end;

    // A lead byte 0xC3 gives more = 1 and v = 0xC3 & 0x1F = 0x03, and then 0xA4 gives (0x03 << 6)
    // | 0x24 = 0xE4, which is ä. A stray continuation byte (0x80–0xBF) gives more = -1 and reads
    // as U+FFFD.
    bool next(char32_t& c) {
        if (p == end) {
            return false;
        }
        const unsigned char b = *p++;
        if (b < 0x80) {
            c = b;
            return true;
        }
        int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (more < 0) {
            c = kBad;
            return true;
        }
        char32_t v = b & (0x3F >> more);
        for (; more > 0; --more) {
            // The byte that broke the sequence is not consumed, so it is read again as the start
            // of the next code point.
            if (p == end || (*p & 0xC0) != 0x80) {
                c = kBad;
                return true;
            }
            v = (v << 6) | (*p++ & 0x3F);
        }
        c = v;
        return true;
    }
};

// The reader points into the view's storage, so the text must outlive it; callers keep composed
// copies in locals for this.
Utf16Reader readerOf(QStringView s) {
    return {s.utf16(), s.utf16() + s.size()};
}

bool isMark(char32_t c) {
    // No combining mark lies below U+0300, so ASCII and Latin-1 skip the category lookup.
    if (c < 0x300) {
        return false;
    }
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

// Texts from imports may carry decomposed umlauts ("u" + U+0308); they must
// compare as the composed letter does, so such texts are composed first.
template <typename Reader> bool needsComposing(Reader r) {
    char32_t c;
    while (r.next(c)) {
        if (isMark(c)) {
            return true;
        }
    }
    return false;
}

// This writes one unit, or two for ß and ẞ, so the four-unit KeyStream buffer always has room.
// QChar::toCaseFolded maps one code point to one.
void appendFold(char32_t c, char32_t* out, int* n) {
    if (c < 0x80) {
        out[(*n)++] = asciiLower(c);
    } else if (c == kSharpS || c == kCapitalSharpS) {
        out[(*n)++] = U's';
        out[(*n)++] = U's';
    } else {
        out[(*n)++] = QChar::toCaseFolded(c);
    }
}

// This follows the first code point of each canonical decomposition, at most four steps deep. For
// example, é (U+00E9) decomposes to e + U+0301 and yields 'e'. Compatibility decompositions are
// not followed.
char32_t baseLetter(char32_t c) {
    for (int depth = 0; depth < 4 && QChar::decompositionTag(c) == QChar::Canonical; ++depth) {
        const QString parts = QChar::decomposition(c);
        if (parts.isEmpty()) {
            break;
        }
        c = parts.at(0).isHighSurrogate() && parts.size() > 1
                ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
                : char32_t(parts.at(0).unicode());
    }
    return c;
}

// The letters of Latin-1 and Latin Extended-A without their accents, looked
// up rather than decomposed on every comparison.
const std::array<char32_t, 0x250>& baseLetters() {
    // The table is filled once, on first use; function-local static initialisation is thread-safe.
    static const std::array<char32_t, 0x250> table = [] {
        std::array<char32_t, 0x250> t{};
        for (char32_t c = 0; c < t.size(); ++c) {
            t[c] = baseLetter(c);
        }
        return t;
    }();
    return table;
}

void appendPrimary(char32_t c, char32_t* out, int* n) {
    if (c < 0x80) {
        out[(*n)++] = asciiLower(c);
        return;
    }
    // ß has no canonical decomposition, so it is handled before the table and folds to "ss" at
    // this level too.
    if (c == kSharpS || c == kCapitalSharpS) {
        appendFold(c, out, n);
        return;
    }
    if (isMark(c)) {
        return; // an accent weighs nothing at this level
    }
    // For example, Ü (U+00DC) maps to U in the table and then folds to 'u'.
    appendFold(c < baseLetters().size() ? baseLetters()[c] : baseLetter(c), out, n);
}

enum class Level { Primary, Folded };

// The units of one comparison level, produced as they are needed.
template <typename Reader, Level L> struct KeyStream {
    Reader reader;
    char32_t buffer[4];
    int count = 0;
    int at = 0;

    bool next(char32_t& out) {
        // This is a loop rather than an if because a mark yields no units at the Primary level,
        // and reading must go on past it.
        while (at >= count) {
            char32_t c;
            if (!reader.next(c)) {
                return false;
            }
            count = 0;
            at = 0;
            if (L == Level::Primary) {
                appendPrimary(c, buffer, &count);
            } else {
                appendFold(c, buffer, &count);
            }
        }
        out = buffer[at++];
        return true;
    }
};

// The streams are compared unit by unit. When one stream is a prefix of the other, the shorter one
// sorts first.
template <typename A, typename B> int compareStreams(A a, B b) {
    for (;;) {
        char32_t x = 0;
        char32_t y = 0;
        const bool hasX = a.next(x);
        const bool hasY = b.next(y);
        if (!hasX || !hasY) {
            return hasX == hasY ? 0 : (hasX ? 1 : -1);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
}

bool isUpperCase(char32_t c) {
    return c < 0x80 ? asciiUpper(c) : (QChar::isUpper(c) || QChar::isTitleCase(c));
}

// Code points are paired by position and the comparison stops at the end of the shorter text.
// Lower case sorts before upper case: "müller" against "Müller" meets m against M and gives -1.
template <typename Reader> int compareCase(Reader a, Reader b) {
    char32_t x;
    char32_t y;
    while (a.next(x) && b.next(y)) {
        const bool ux = isUpperCase(x);
        const bool uy = isUpperCase(y);
        if (ux != uy) {
            return ux ? 1 : -1;
        }
    }
    return 0;
}

// Levels 1 to 3 of the order on (composed) text.
template <typename Reader> int compareLevels(Reader a, Reader b, bool caseSensitive) {
    if (int r = compareStreams(KeyStream<Reader, Level::Primary>{a, {}},
                               KeyStream<Reader, Level::Primary>{b, {}})) {
        return r;
    }
    if (int r = compareStreams(KeyStream<Reader, Level::Folded>{a, {}},
                               KeyStream<Reader, Level::Folded>{b, {}})) {
        return r;
    }
    return caseSensitive ? compareCase(a, b) : 0;
}

QString composed(QStringView s) {
    return s.toString().normalized(QString::NormalizationForm_C);
}

int fullCompare(QStringView a, QStringView b, bool caseSensitive) {
    int r;
    // Both texts are composed when either carries a mark, so that the two sides are compared in
    // the same form.
    if (needsComposing(readerOf(a)) || needsComposing(readerOf(b))) {
        const QString ca = composed(a);
        const QString cb = composed(b);
        r = compareLevels(readerOf(ca), readerOf(cb), caseSensitive);
    } else {
        r = compareLevels(readerOf(a), readerOf(b), caseSensitive);
    }
    if (r != 0 || !caseSensitive) {
        return r;
    }
    // The tie-break runs on the uncomposed texts, so a composed and a decomposed spelling of the
    // same word differ only here.
    return compareStreams(readerOf(a), readerOf(b));
}

// The fast path for plain ASCII texts; it yields exactly what the full
// comparison yields for them.
template <typename C>
int asciiCompare(const C* a, qsizetype na, const C* b, qsizetype nb, bool caseSensitive) {
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t la = asciiLower(static_cast<char32_t>(a[i]));
        const char32_t lb = asciiLower(static_cast<char32_t>(b[i]));
        if (la != lb) {
            return la < lb ? -1 : 1;
        }
    }
    if (na != nb) {
        return na < nb ? -1 : 1;
    }
    if (!caseSensitive) {
        return 0;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const bool ua = asciiUpper(static_cast<char32_t>(a[i]));
        const bool ub = asciiUpper(static_cast<char32_t>(b[i]));
        if (ua != ub) {
            return ua ? 1 : -1;
        }
    }
    return 0;
}

// Whether the folded text begins with `folded` (whole: and ends there too).
bool foldedMatch(QStringView text, QStringView folded, bool whole) {
    if (isAscii(text.utf16(), text.size())) {
        if (text.size() < folded.size() || (whole && text.size() != folded.size())) {
            return false;
        }
        for (qsizetype i = 0; i < folded.size(); ++i) {
            if (asciiLower(text[i].unicode()) != folded[i].unicode()) {
                return false;
            }
        }
        return true;
    }
    QString composedText;
    Utf16Reader r = readerOf(text);
    if (needsComposing(r)) {
        composedText = composed(text);
        r = readerOf(composedText);
    }
    KeyStream<Utf16Reader, Level::Folded> t{r, {}};
    Utf16Reader f = readerOf(folded);
    char32_t x;
    char32_t y;
    while (f.next(y)) {
        if (!t.next(x) || x != y) {
            return false;
        }
    }
    // For a whole match the text must also be used up; a prefix test accepts any rest.
    return !whole || !t.next(x);
}

std::u32string codePoints(QStringView s) {
    std::u32string out;
    // The count of UTF-16 units is an upper bound on the count of code points.
    out.reserve(static_cast<size_t>(s.size()));
    Utf16Reader r = readerOf(s);
    char32_t c;
    while (r.next(c)) {
        out.push_back(c);
    }
    return out;
}

// The identity fold lets case-sensitive matching share the template with the folding variants.
char32_t sameCase(char32_t c) {
    return c;
}
// Simple folding keeps ß as one code point, so a single `one` still matches it.
char32_t simpleFold(char32_t c) {
    return c < 0x80 ? asciiLower(c) : QChar::toCaseFolded(c);
}

// Wildcard matching with one remembered "many" position: linear for the usual
// patterns, never exponential.
template <typename C, typename Fold>
bool matchWildcards(const C* t, size_t tn, const C* p, size_t pn, Wildcards w, Fold fold) {
    size_t ti = 0;
    size_t pi = 0;
    // npos means no `many` has been seen yet, so a mismatch fails at once.
    size_t starP = std::u32string::npos;
    size_t starT = 0;
    const auto same = [&](size_t patternAt, size_t textAt) {
        return fold(static_cast<char32_t>(p[patternAt])) == fold(static_cast<char32_t>(t[textAt]));
    };
    while (ti < tn) {
        if (pi < pn) {
            const auto pc = static_cast<char32_t>(p[pi]);
            // An escaped character must equal the text character. Otherwise, or when the escape is
            // the last pattern character, the step falls through to backtracking.
            if (w.escape != 0 && pc == w.escape) {
                if (pi + 1 < pn && same(pi + 1, ti)) {
                    pi += 2;
                    ++ti;
                    continue;
                }
            } else if (pc == w.many) {
                starP = pi++;
                starT = ti;
                continue;
            } else if (pc == w.one || same(pi, ti)) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (starP == std::u32string::npos) {
            return false;
        }
        pi = starP + 1;
        ti = ++starT;
    }
    // Trailing `many` characters match the empty rest of the text. When escape equals many, the
    // escape test comes first in the loop, so such characters are not skipped here.
    while (pi < pn && static_cast<char32_t>(p[pi]) == w.many && w.escape != w.many) {
        ++pi;
    }
    return pi == pn;
}

bool matchText(QStringView text, QStringView pattern, Wildcards w, bool ci) {
    // Text and pattern are each composed only when they carry marks, and then matched code point
    // by code point.
    const std::u32string t = codePoints(needsComposing(readerOf(text)) ? composed(text) : text.toString());
    const std::u32string p =
        codePoints(needsComposing(readerOf(pattern)) ? composed(pattern) : pattern.toString());
    return ci ? matchWildcards(t.data(), t.size(), p.data(), p.size(), w, simpleFold)
              : matchWildcards(t.data(), t.size(), p.data(), p.size(), w, sameCase);
}

} // namespace

QString germanFold(QStringView text) {
    if (isAscii(text.utf16(), text.size())) {
        // For ASCII, toLower gives exactly the units of the Folded level.
        return text.toString().toLower();
    }
    const QString c = composed(text);
    KeyStream<Utf16Reader, Level::Folded> s{readerOf(c), {}};
    std::u32string out;
    char32_t x;
    while (s.next(x)) {
        out.push_back(x);
    }
    return QString::fromUcs4(out.data(), static_cast<qsizetype>(out.size()));
}

int germanCompare(QStringView a, QStringView b, bool caseSensitive) {
    if (isAscii(a.utf16(), a.size()) && isAscii(b.utf16(), b.size())) {
        return asciiCompare(a.utf16(), a.size(), b.utf16(), b.size(), caseSensitive);
    }
    return fullCompare(a, b, caseSensitive);
}

// Broken UTF-8 reads as U+FFFD. Texts without marks are compared straight from the bytes, with no
// QString built.
int germanCompareUtf8(const char* a, int aLength, const char* b, int bLength, bool caseSensitive) {
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    if (isAscii(ua, aLength) && isAscii(ub, bLength)) {
        return asciiCompare(ua, aLength, ub, bLength, caseSensitive);
    }
    const Utf8Reader ra{ua, ua + aLength};
    const Utf8Reader rb{ub, ub + bLength};
    // Composition needs QString, so texts with marks are decoded and handed to the full
    // comparison.
    if (needsComposing(ra) || needsComposing(rb)) {
        return fullCompare(QString::fromUtf8(a, aLength), QString::fromUtf8(b, bLength), caseSensitive);
    }
    const int r = compareLevels(ra, rb, caseSensitive);
    return r != 0 || !caseSensitive ? r : compareStreams(ra, rb);
}

// Each step compares one run, either all digits or all other characters, and a digit run sorts
// before a non-digit run. For example, "10FS2" against "10FS10" ties on 10 and on "FS", then gives
// -1 because 2 has fewer digits than 10.
int classNameCompareUtf8(const char* a, int aLength, const char* b, int bLength) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    int i = 0;
    int j = 0;
    while (i < aLength && j < bLength) {
        const bool number = digit(a[i]);
        if (number != digit(b[j])) {
            return number ? -1 : 1;
        }
        int endA = i;
        int endB = j;
        while (endA < aLength && digit(a[endA]) == number) {
            ++endA;
        }
        while (endB < bLength && digit(b[endB]) == number) {
            ++endB;
        }
        int r = 0;
        if (number) {
            // By value: without its leading zeros the longer number is the larger.
            while (i < endA - 1 && a[i] == '0') {
                ++i;
            }
            while (j < endB - 1 && b[j] == '0') {
                ++j;
            }
            r = (endA - i) - (endB - j);
            if (r == 0) {
                // Equal-length digit runs compare by value when compared byte by byte.
                r = std::memcmp(a + i, b + j, size_t(endA - i));
            }
        } else {
            // A UTF-8 sequence holds no ASCII digit, so a run never splits a character.
            r = germanCompareUtf8(a + i, endA - i, b + j, endB - j, false);
        }
        if (r != 0) {
            return r < 0 ? -1 : 1;
        }
        i = endA;
        j = endB;
    }
    // When every run compared so far is equal, the text with runs left over is the larger.
    if (i < aLength || j < bLength) {
        return i < aLength ? 1 : -1;
    }
    // This applies when the runs cannot tell the texts apart. For example, "05a" against "5a"
    // compares '0' with '5' and gives -1. The result is reduced to -1, 0 or 1.
    const int r = germanCompareUtf8(a, aLength, b, bLength, false);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool germanFoldedEquals(QStringView text, QStringView folded) {
    return foldedMatch(text, folded, true);
}

bool germanFoldedStartsWith(QStringView text, QStringView foldedPrefix) {
    return foldedMatch(text, foldedPrefix, false);
}

bool wildcardMatch(QStringView text, QStringView pattern, Wildcards wildcards, bool caseInsensitive) {
    return matchText(text, pattern, wildcards, caseInsensitive);
}

bool wildcardMatchUtf8(const char* text, int textLength, const char* pattern, int patternLength,
                       Wildcards wildcards, bool caseInsensitive) {
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* p = reinterpret_cast<const unsigned char*>(pattern);
    // The byte-wise path is taken only when the escape and both texts are ASCII, with asciiLower
    // as the fold. Anything else is decoded to UTF-16 first.
    if (wildcards.escape < 0x80 && isAscii(t, textLength) && isAscii(p, patternLength)) {
        const auto tn = static_cast<size_t>(textLength);
        const auto pn = static_cast<size_t>(patternLength);
        return caseInsensitive ? matchWildcards(t, tn, p, pn, wildcards, asciiLower)
                               : matchWildcards(t, tn, p, pn, wildcards, sameCase);
    }
    return matchText(QString::fromUtf8(text, textLength), QString::fromUtf8(pattern, patternLength),
                     wildcards, caseInsensitive);
}

} // namespace kolvu::db
