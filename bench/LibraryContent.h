#pragma once
// The German-looking content of a generated library: names, towns, titles,
// keywords, subjects and spine labels, drawn from a random source.

#include "bench/LibraryGenerator.h"

#include <QString>
#include <vector>

namespace kolvu::bench::content {

struct Person {
    QString name;
    QString firstName;
    bool female = false;
};

struct Town {
    QString name;
    int plz = 0;
};

struct Publisher {
    QString name;
    Town town;
    QString street;
    QString phone;
    int isbnPrefix = 0; // registrant number inside the German ISBN group
    int isbnPrefixDigits = 0;
};

// A title with what all its copies share.
struct Work {
    QString title;
    QString keywords;   // "Abenteuer, Freundschaft"
    QString subject;    // Schulfach, empty for most non-school books
    QString shelf;      // the spine label's group ("J", "SB", "CD")
    QString readingAge; // lesealter: "ab 8", or the class level of a school book
    QString year;
    bool schoolBook = false;
    int mediaType = 2; // Medientyp.ID of the default rows: 2 Buch, 3 CD, 4 DVD, 5 Video
    double price = 0;
    bool antolin = false;
    int copies = 1;
};

// `count` different authors.
std::vector<Person> authors(int count, Rng& rng);
// `count` different publishers with their ISBN registrant numbers.
std::vector<Publisher> publishers(int count, Rng& rng);
// A random title; school books come with many copies.
Work work(Rng& rng);
// A pupil or a teacher.
Person reader(Rng& rng);
QString street(Rng& rng);
// The school's town and its neighbours, where readers live.
Town readerTown(Rng& rng);
// "978-3-551-31234-5" or "9783551312345", as librarians type them.
QString isbn13(const Publisher& publisher, int titleNumber, bool hyphenated);
// The spine label: the shelf group and the author's first three letters ("J MÜL").
QString spineLabel(const QString& shelf, const QString& authorName);
// An address part without umlauts, for mail addresses ("Müller" -> "mueller").
QString mailPart(const QString& text);

} // namespace kolvu::bench::content
