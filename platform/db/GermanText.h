#pragma once
// German-aware text comparison shared by the filter expressions and the
// SQLite collations and LIKE, so that both order and match alike.
//
// Order (DIN 5007-1, the dictionary order of catalogues; not the telephone-book
// variant of DIN 5007-2, which reads ä as ae):
//  1. letters ignoring case and accents: ä = a, ö = o, ü = u, ß = ss, é = e;
//  2. then ignoring case only: "Muller" before "Müller";
//  3. then case: lower case before upper case ("müller" before "Müller");
//  4. then the code points, so only identical texts compare equal.
// The case-insensitive order stops after step 2.

#include <QString>
#include <QStringView>

namespace kolvu::db {

// Full case folding with ß (and capital ẞ) folded to "ss": "Straße" and
// "STRASSE" fold alike, "Müller" and "Muller" do not.
QString germanFold(QStringView text);

// < 0, 0 or > 0. With caseSensitive false the texts compare equal exactly
// when their germanFold is equal.
int germanCompare(QStringView a, QStringView b, bool caseSensitive);
int germanCompareUtf8(const char* a, int aLength, const char* b, int bLength, bool caseSensitive);

// The order of school classes: every run of digits counts by its value, the text
// between in the case-insensitive order above, digits before any other text:
// "5a" < "5b" < "10a" < "10FS2" < "10FS10" < "L". Texts that this cannot tell
// apart ("05a" and "5a") follow the case-insensitive order, so two classes are
// equal exactly when that order has them equal.
int classNameCompareUtf8(const char* a, int aLength, const char* b, int bLength);

// Equality and prefix test against a text that already went through germanFold.
bool germanFoldedEquals(QStringView text, QStringView folded);
bool germanFoldedStartsWith(QStringView text, QStringView foldedPrefix);

// Wildcards of LIKE ('%', '_') or of the filter's MATCHES ('*', '?'): `many`
// stands for any run of characters, `one` for exactly one. `escape` (0 for
// none) makes the next pattern character literal. Case-insensitive matching
// folds each character on its own (simple case folding), so "_" still stands
// for the one character "ß" and "MÜLLER" matches "müller%".
struct Wildcards {
    char32_t many;
    char32_t one;
    char32_t escape = 0;
};
bool wildcardMatch(QStringView text, QStringView pattern, Wildcards wildcards, bool caseInsensitive);
bool wildcardMatchUtf8(const char* text, int textLength, const char* pattern, int patternLength,
                       Wildcards wildcards, bool caseInsensitive);

} // namespace kolvu::db
