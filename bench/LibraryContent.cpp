/*
 * Builds German school-library sample content from fixed word lists, with all randomness taken
 * from the Rng passed in. authors and publishers return the requested number of distinct entries
 * by extending or redrawing on clashes. work draws one catalogue record whose kind follows bands
 * of a 0..999 draw and whose medium follows a percent draw. reader, street and readerTown fill
 * reader records. isbn13, spineLabel and mailPart derive text from values drawn earlier: a
 * publisher's ISBN prefix, a shelf and an author's name.
 */
#include "bench/LibraryContent.h"
#include "platform/core/Text.h"

#include <QSet>

namespace kolvu::bench::content {

namespace {

// Surnames shared by authors, readers and the name-based publisher styles, so the same family
// names appear across tables.
const char* const kSurnames[] = {
    "Müller",   "Schmidt",  "Schneider", "Fischer",    "Weber",   "Meyer",    "Wagner",     "Becker",
    "Schulz",   "Hoffmann", "Schäfer",   "Koch",       "Bauer",   "Richter",  "Klein",      "Wolf",
    "Schröder", "Neumann",  "Schwarz",   "Zimmermann", "Braun",   "Krüger",   "Hofmann",    "Hartmann",
    "Lange",    "Schmitt",  "Werner",    "Schmitz",    "Krause",  "Meier",    "Lehmann",    "Schmid",
    "Schulze",  "Maier",    "Köhler",    "Herrmann",   "König",   "Walter",   "Mayer",      "Huber",
    "Kaiser",   "Fuchs",    "Peters",    "Lang",       "Scholz",  "Möller",   "Weiß",       "Jung",
    "Hahn",     "Schubert", "Vogel",     "Friedrich",  "Keller",  "Günther",  "Frank",      "Berger",
    "Winkler",  "Roth",     "Beck",      "Lorenz",     "Baumann", "Franke",   "Albrecht",   "Schuster",
    "Simon",    "Ludwig",   "Böhm",      "Winter",     "Kraus",   "Martin",   "Schumacher", "Krämer",
    "Vogt",     "Stein",    "Jäger",     "Otto",       "Sommer",  "Groß",     "Seidel",     "Heinrich",
    "Brandt",   "Haas",     "Schreiber", "Graf",       "Schulte", "Dietrich", "Ziegler",    "Kuhn",
    "Kühn",     "Pohl",     "Engel",     "Horn",       "Busch",   "Bergmann", "Thomas",     "Voigt",
    "Sauer",    "Arnold",   "Wolff",     "Pfeiffer",   "Ebert",   "Kessler",  "Lindner",    "Brenner",
};

// First names are kept apart by sex, so firstName can match a person's female flag.
const char* const kMaleNames[] = {
    "Lukas",  "Leon",     "Finn",       "Jonas",   "Paul",   "Felix",   "Elias",   "Noah",
    "Ben",    "Luis",     "Maximilian", "Julian",  "Tim",    "Niklas",  "Moritz",  "Jan",
    "David",  "Tom",      "Erik",       "Anton",   "Emil",   "Jakob",   "Philipp", "Simon",
    "Till",   "Matthias", "Thomas",     "Michael", "Stefan", "Andreas", "Frank",   "Peter",
    "Jürgen", "Klaus",    "Wolfgang",   "Uwe",     "Björn",  "Sören",   "Mats",    "Ole",
};

const char* const kFemaleNames[] = {
    "Emma",   "Mia",    "Hannah", "Sophie",  "Lea",    "Lena",   "Marie",  "Anna",      "Emilia",
    "Lina",   "Clara",  "Leonie", "Johanna", "Lara",   "Laura",  "Amelie", "Charlotte", "Greta",
    "Paula",  "Ida",    "Frieda", "Mila",    "Sabine", "Petra",  "Andrea", "Claudia",   "Susanne",
    "Monika", "Birgit", "Ursula", "Renate",  "Jutta",  "Jördis", "Maren",  "Nele",      "Merle",
};

// Publisher seats; the town name is also appended to a publisher name that clashes with an earlier
// one.
const Town kPublisherTowns[] = {
    {utf8("München"), 80331},   {utf8("Hamburg"), 20095},    {utf8("Stuttgart"), 70173},
    {utf8("Berlin"), 10115},    {utf8("Ravensburg"), 88212}, {utf8("Frankfurt am Main"), 60311},
    {utf8("Köln"), 50667},      {utf8("Leipzig"), 4109},     {utf8("Braunschweig"), 38100},
    {utf8("Bamberg"), 96047},   {utf8("Würzburg"), 97070},   {utf8("Freiburg im Breisgau"), 79098},
    {utf8("Hannover"), 30159},  {utf8("Düsseldorf"), 40213}, {utf8("Nürnberg"), 90402},
    {utf8("Dresden"), 1067},    {utf8("Münster"), 48143},    {utf8("Weinheim"), 69469},
    {utf8("Göttingen"), 37073}, {utf8("Kiel"), 24103},
};

// The first entry is the school's own town, which readerTown favours.
const Town kReaderTowns[] = {
    {utf8("Bergheim"), 50126},   {utf8("Talhausen"), 78549}, {utf8("Neudorf"), 76676},
    {utf8("Oberweiler"), 79430}, {utf8("Lindenau"), 4177},
};

const char* const kPublisherWords[] = {
    "Sonne",       "Regenbogen", "Eule",        "Leuchtturm", "Kompass",  "Sternschnuppe", "Bücherwurm",
    "Lesefuchs",   "Tintenfass", "Kastanie",    "Löwenzahn",  "Wolke",    "Anker",         "Brücke",
    "Schatzkiste", "Zauberstab", "Lindenblatt", "Morgenrot",  "Seestern", "Pusteblume",
};

const char* const kStreets[] = {
    "Hauptstraße",    "Schulstraße", "Gartenstraße", "Bahnhofstraße", "Dorfstraße",  "Bergstraße",
    "Lindenweg",      "Birkenweg",   "Am Mühlbach",  "Kirchplatz",    "Rosenstraße", "Goethestraße",
    "Schillerstraße", "Waldweg",     "Wiesengrund",  "Am Sportplatz", "Feldstraße",  "Ringstraße",
};

// gender is 'm', 'f' or 'n' and chooses the definite article through article().
struct Noun {
    const char* word;
    char gender; // 'm', 'f', 'n'
};

const Noun kNouns[] = {
    {"Drache", 'm'},  {"Hexe", 'f'},     {"Gespenst", 'n'}, {"Pirat", 'm'},    {"Prinzessin", 'f'},
    {"Ritter", 'm'},  {"Zauberer", 'm'}, {"Fuchs", 'm'},    {"Bär", 'm'},      {"Eule", 'f'},
    {"Pferd", 'n'},   {"Einhorn", 'n'},  {"Vampir", 'm'},   {"Detektiv", 'm'}, {"Riese", 'm'},
    {"Maus", 'f'},    {"Katze", 'f'},    {"Hund", 'm'},     {"Zwerg", 'm'},    {"Fee", 'f'},
    {"Roboter", 'm'}, {"Wolf", 'm'},     {"Schatz", 'm'},   {"Insel", 'f'},    {"Burg", 'f'},
    {"Mädchen", 'n'}, {"Schaf", 'n'},    {"Igel", 'm'},     {"Krokodil", 'n'}, {"Möwe", 'f'},
};

// Weak forms that follow a definite article in the nominative ("der kleine", "die kleine", "das
// kleine"), which fit every noun gender; storyTitle always puts an article in front of them.
const char* const kAdjectives[] = {
    "kleine",       "mutige",    "freche", "geheimnisvolle", "verzauberte", "wilde",       "schlaue",
    "vergessliche", "fliegende", "letzte", "tapfere",        "hungrige",    "unsichtbare", "verlorene",
    "lustige",      "alte",      "dunkle", "rote",           "goldene",     "große",       "müde",
};

// Genitive phrases that complete "Das Geheimnis ..." and "... und das Geheimnis ...".
const char* const kGenitives[] = {
    "der alten Mühle",     "des verlorenen Schatzes", "des dunklen Waldes",    "der roten Burg",
    "des Leuchtturms",     "der Zauberflöte",         "des Piratenkapitäns",   "der verschwundenen Katze",
    "des alten Schlosses", "der Sternwarte",          "des schwarzen Ritters", "der gläsernen Brücke",
};

// Place phrases, used by the "Abenteuer" titles or appended to other story titles.
const char* const kPlaces[] = {
    "im Zauberwald", "auf der Schatzinsel",   "im Weltraum",    "am Nordpol",
    "in der Wüste",  "im Dschungel",          "unter dem Meer", "auf dem Bauernhof",
    "im Museum",     "in der Ritterburg",     "im Schwarzwald", "an der Nordsee",
    "in den Alpen",  "im Großstadtdschungel",
};

const char* const kTopics[] = {
    "Dinosaurier",     "Vulkane", "Planeten",   "Ritter", "Pferde", "Wale",  "das Wetter",  "den Wald",
    "das Mittelalter", "Ägypten", "den Körper", "Bienen", "Bäume",  "Römer", "Erfindungen", "Fußball",
};

const char* const kAbcTitles[] = {
    "Das ABC der Tiere",   "Mein erstes ABC", "ABC-Rätselheft", "Leselernbuch ABC",
    "Das ABC der Gefühle", "ABC der Berufe",  "Das Fühl-ABC",   "ABC-Schützen",
};

const char* const kKeywords[] = {
    "Abenteuer", "Freundschaft", "Tiere",       "Pferde",  "Fantasy",   "Krimi",     "Schule",    "Familie",
    "Natur",     "Weltraum",     "Dinosaurier", "Piraten", "Ritter",    "Hexen",     "Detektive", "Fußball",
    "Märchen",   "Gedichte",     "Geschichte",  "Umwelt",  "Technik",   "Erstleser", "Humor",     "Grusel",
    "Liebe",     "Mut",          "Zauberei",    "Reisen",  "Bauernhof", "Meer",
};

// firstGrade and lastGrade bound the grade drawn for a school book of the subject, e.g. Physik
// only for grades 7 to 10.
struct Subject {
    const char* name;
    const char* book; // how its school books are named
    int firstGrade;
    int lastGrade;
};

const Subject kSubjects[] = {
    {"Deutsch", "Deutschbuch", 1, 10},         {"Mathematik", "Mathematik", 1, 10},
    {"Englisch", "English G", 3, 10},          {"Sachunterricht", "Sachunterricht", 1, 4},
    {"Biologie", "Biologie heute", 5, 10},     {"Geschichte", "Zeitreise", 5, 10},
    {"Erdkunde", "Erdkunde Atlas", 5, 10},     {"Physik", "Physik plus", 7, 10},
    {"Chemie", "Chemie erleben", 7, 10},       {"Musik", "Musik um uns", 1, 10},
    {"Religion", "Religion entdecken", 1, 10}, {"Kunst", "Kunst aktiv", 1, 10},
    {"Französisch", "Découvertes", 6, 10},     {"Latein", "Prima Latein", 6, 10},
};

// The part named after the grade in a school-book title, as in "Deutschbuch 4 – Arbeitsheft".
const char* const kSchoolParts[] = {"Schülerbuch", "Arbeitsheft", "Lösungen", "Lesebuch", "Übungsheft"};

// Words for a volume suffix such as ", Teil 3".
const char* const kSeriesWords[] = {"Band", "Teil", "Folge"};

QString article(char gender, bool capital) {
    // Any gender other than 'm' or 'f' falls to the neuter article.
    switch (gender) {
    case 'm':
        return capital ? utf8("Der") : utf8("der");
    case 'f':
        return capital ? utf8("Die") : utf8("die");
    default:
        return capital ? utf8("Das") : utf8("das");
    }
}

QString firstName(Rng& rng, bool female) {
    return utf8(female ? rng.pick(kFemaleNames) : rng.pick(kMaleNames));
}

// Redraws until count distinct keywords are collected. count must not exceed the 30 entries of
// kKeywords or the loop never ends; callers here pass at most 3.
QString keywords(Rng& rng, int count) {
    QStringList words;
    while (words.size() < count) {
        const QString word = utf8(rng.pick(kKeywords));
        if (!words.contains(word)) {
            words << word;
        }
    }
    return words.join(QStringLiteral(", "));
}

QString storyTitle(Rng& rng) {
    const Noun& noun = rng.pick(kNouns);
    const QString adjective = utf8(rng.pick(kAdjectives));
    // named uses the noun's capitalised article, e.g. "Der mutige Drache"; the first pattern
    // builds its own lower-case variant.
    const QString named = article(noun.gender, true) + u' ' + adjective + u' ' + utf8(noun.word);
    QString title;
    bool placed = false;
    // Bands of the draw from 0 to 99: under 40 "Lena und der mutige Drache", 40 to 64 the named
    // phrase alone, 65 to 74 "Das Geheimnis ...", 75 to 84 "Abenteuer im Weltraum", and the rest
    // "Die Hexe und das Geheimnis ...".
    const int pattern = rng.below(100);
    if (pattern < 40) {
        title = firstName(rng, rng.chance(0.5)) + utf8(" und ") + article(noun.gender, false) + u' ' +
                adjective + u' ' + utf8(noun.word);
    } else if (pattern < 65) {
        title = named;
    } else if (pattern < 75) {
        title = utf8("Das Geheimnis ") + utf8(rng.pick(kGenitives));
    } else if (pattern < 85) {
        title = utf8("Abenteuer ") + utf8(rng.pick(kPlaces));
        placed = true;
    } else {
        title = article(noun.gender, true) + u' ' + utf8(noun.word) + utf8(" und das Geheimnis ") +
                utf8(rng.pick(kGenitives));
    }
    // placed keeps an "Abenteuer" title from getting a second place phrase; other titles get one
    // in 35 of 100 draws.
    if (!placed && rng.chance(0.35)) {
        title += u' ' + QString::fromUtf8(rng.pick(kPlaces));
    }
    if (rng.chance(0.15)) {
        // In 15 of 100 draws a volume number from 1 to 12 is added: "Der mutige Drache im
        // Weltraum, Band 3".
        title += utf8(", ") + utf8(rng.pick(kSeriesWords)) + u' ' + QString::number(rng.between(1, 12));
    }
    return title;
}

QString readingAge(Rng& rng) {
    // Four equally weighted forms, one of which is empty: "ab 8", a two-year span such as "7-9"
    // for a from of 7, a grade such as "3. Klasse", or no reading age at all.
    switch (rng.below(4)) {
    case 0:
        return utf8("ab ") + QString::number(rng.between(4, 14));
    case 1: {
        const int from = rng.between(5, 12);
        return QString::number(from) + u'-' + QString::number(from + 2);
    }
    case 2:
        return QString::number(rng.between(1, 10)) + utf8(". Klasse");
    default:
        return {};
    }
}

} // namespace

// Distinctness is judged on "surname,first name". On a clash the first name is extended once, by a
// second first name or by an initial from A to Z. If that still clashes, the whole person is
// dropped and redrawn, so the result always has exactly count entries.
std::vector<Person> authors(int count, Rng& rng) {
    std::vector<Person> result;
    QSet<QString> seen;
    result.reserve(size_t(count));
    while (int(result.size()) < count) {
        Person person;
        // 55 of 100 authors are women; readers are drawn at 50.
        person.female = rng.chance(0.55);
        person.name = utf8(rng.pick(kSurnames));
        person.firstName = firstName(rng, person.female);
        // A second first name or an initial keeps large author tables distinct.
        if (seen.contains(person.name + u',' + person.firstName)) {
            person.firstName += rng.chance(0.5) ? u' ' + firstName(rng, person.female)
                                                : u' ' + QChar(u'A' + rng.below(26)) + u'.';
        }
        if (seen.contains(person.name + u',' + person.firstName)) {
            continue;
        }
        seen.insert(person.name + u',' + person.firstName);
        result.push_back(std::move(person));
    }
    return result;
}

std::vector<Publisher> publishers(int count, Rng& rng) {
    std::vector<Publisher> result;
    QSet<QString> names;
    QSet<int> prefixes;
    result.reserve(size_t(count));
    while (int(result.size()) < count) {
        Publisher p;
        // Five equally weighted name styles, three built on surnames and two on publisher words.
        switch (rng.below(5)) {
        case 0:
            p.name = utf8(rng.pick(kSurnames)) + utf8(" Verlag");
            break;
        case 1:
            p.name = utf8("Verlag ") + utf8(rng.pick(kSurnames)) + utf8(" & Söhne");
            break;
        case 2:
            p.name = utf8(rng.pick(kSurnames)) + utf8(" & ") + utf8(rng.pick(kSurnames));
            break;
        case 3:
            p.name = utf8("Edition ") + utf8(rng.pick(kPublisherWords));
            break;
        default:
            p.name = utf8(rng.pick(kPublisherWords)) + utf8("-Verlag");
            break;
        }
        p.town = rng.pick(kPublisherTowns);
        // A clashing name gets the town appended ("Koch Verlag Köln"). If that clashes too, the
        // draw is dropped without using its ISBN prefix.
        if (names.contains(p.name)) {
            p.name += utf8(" ") + p.town.name;
        }
        if (names.contains(p.name)) {
            continue;
        }
        // Registrant numbers of two to five digits; the rest of the eight is the title number.
        p.isbnPrefixDigits = rng.between(2, 5);
        int low = 1;
        for (int i = 1; i < p.isbnPrefixDigits; ++i) {
            low *= 10;
        }
        p.isbnPrefix = rng.between(low, low * 10 - 1);
        // The key joins prefix and digit count: prefix 123 with 3 digits gives 1233. No two
        // publishers get the same registrant, so their ISBNs cannot collide. The largest key,
        // 999995, fits an int.
        if (prefixes.contains(p.isbnPrefix * 10 + p.isbnPrefixDigits)) {
            continue;
        }
        prefixes.insert(p.isbnPrefix * 10 + p.isbnPrefixDigits);
        // Names are recorded only after the prefix is accepted, so a draw dropped for its prefix
        // leaves no name behind.
        names.insert(p.name);
        p.street = street(rng);
        // A phone number such as "0421 5550123": a leading 0, an area code from 30 to 999, and a
        // number of six or seven digits.
        p.phone = QStringLiteral("0%1 %2").arg(rng.between(30, 999)).arg(rng.between(100000, 9999999));
        result.push_back(std::move(p));
    }
    return result;
}

Work work(Rng& rng) {
    Work w;
    // Bands of the 0..999 draw: under 35 (3.5%) school books, 35 to 49 ABC primers, 50 to 199
    // non-fiction, and the remaining 80% stories.
    const int kind = rng.below(1000);
    if (kind < 35) {
        // School books: a class set of one title.
        const Subject& subject = rng.pick(kSubjects);
        const int grade = rng.between(subject.firstGrade, subject.lastGrade);
        w.schoolBook = true;
        w.subject = utf8(subject.name);
        w.title =
            utf8(subject.book) + u' ' + QString::number(grade) + utf8(" – ") + utf8(rng.pick(kSchoolParts));
        // A school book's reading age is its bare grade number; its keywords always begin with
        // "Schulbuch".
        w.readingAge = QString::number(grade);
        w.keywords = utf8("Schulbuch, ") + w.subject;
        w.shelf = utf8("SB");
        // A class set of 12 to 32 copies priced from 12.95 to 28.95. The !schoolBook block below
        // leaves these values alone.
        w.copies = rng.between(12, 32);
        w.price = rng.between(1295, 2895) / 100.0;
    } else if (kind < 50) {
        w.title = utf8(rng.pick(kAbcTitles));
        w.keywords = utf8("Erstleser, Buchstaben");
        w.subject = rng.chance(0.5) ? utf8("Deutsch") : QString();
        w.readingAge = utf8("ab 5");
        w.shelf = utf8("E");
    } else if (kind < 200) {
        const char* topic = rng.pick(kTopics);
        switch (rng.below(3)) {
        case 0:
            w.title = utf8("Alles über ") + utf8(topic);
            break;
        case 1:
            w.title = utf8("Wissen kompakt: ") + utf8(topic);
            break;
        default:
            w.title = utf8("Entdecke ") + utf8(topic);
            break;
        }
        w.keywords = utf8("Sachbuch, ") + keywords(rng, rng.between(1, 2));
        // 40 of 100 non-fiction works get a subject; the topic is not used to choose it.
        w.subject = rng.chance(0.4) ? utf8(rng.pick(kSubjects).name) : QString();
        w.readingAge = readingAge(rng);
        w.shelf = utf8("S ") + QString::number(rng.between(1, 9));
    } else {
        w.title = storyTitle(rng);
        w.keywords = keywords(rng, rng.between(1, 3));
        w.readingAge = readingAge(rng);
        // K and J appear twice, so a story lands on either shelf twice as often as on B, E or M.
        static const char* const shelves[] = {"B", "E", "K", "K", "J", "J", "M"};
        w.shelf = utf8(rng.pick(shelves));
        w.antolin = rng.chance(0.3);
    }
    if (!w.schoolBook) {
        // 85 of 100 other works have a single copy, the rest 2 to 4, priced from 4.95 to 24.95.
        w.copies = rng.chance(0.85) ? 1 : rng.between(2, 4);
        w.price = rng.between(495, 2495) / 100.0;
        // On the 0..99 draw, 0 to 3 make an audiobook (type 3, shelf CD, title prefixed "Hörbuch:
        // "), 4 to 7 a DVD (type 4), and 8 a video (type 5). Every other value keeps the Work's
        // default media type and the shelf chosen above.
        const int media = rng.below(100);
        if (media < 4) {
            w.mediaType = 3;
            w.shelf = utf8("CD");
            w.title = utf8("Hörbuch: ") + w.title;
        } else if (media < 8) {
            w.mediaType = 4;
            w.shelf = utf8("DVD");
        } else if (media < 9) {
            w.mediaType = 5;
            w.shelf = utf8("VID");
        }
    }
    // The year is stored as text, drawn from 1982 to 2024.
    w.year = QString::number(rng.between(1982, 2024));
    return w;
}

Person reader(Rng& rng) {
    // Unlike authors, readers are not checked for duplicates; two readers may share a full name.
    Person p;
    p.female = rng.chance(0.5);
    p.name = utf8(rng.pick(kSurnames));
    p.firstName = firstName(rng, p.female);
    return p;
}

QString street(Rng& rng) {
    return utf8(rng.pick(kStreets)) + u' ' + QString::number(rng.between(1, 120));
}

Town readerTown(Rng& rng) {
    // Most pupils live in the school's own town.
    return rng.chance(0.7) ? kReaderTowns[0] : rng.pick(kReaderTowns);
}

QString isbn13(const Publisher& publisher, int titleNumber, bool hyphenated) {
    // Registrant and title together fill eight digits. With a 3-digit prefix the title gets 5
    // digits and the modulus is 100000; a titleNumber of 123456 wraps to 23456.
    const int titleDigits = 8 - publisher.isbnPrefixDigits;
    const QString registrant =
        QStringLiteral("%1").arg(publisher.isbnPrefix, publisher.isbnPrefixDigits, 10, QLatin1Char('0'));
    int modulus = 1;
    for (int i = 0; i < titleDigits; ++i) {
        modulus *= 10;
    }
    const QString title = QStringLiteral("%1").arg(titleNumber % modulus, titleDigits, 10, QLatin1Char('0'));
    // For prefix 123 with 3 digits and titleNumber 4567: registrant "123" and title "04567" give
    // the twelve digits "978312304567". The EAN-13 check digit is computed from these twelve and
    // appended.
    const QString twelve = utf8("9783") + registrant + title;
    const QString check = QString::number(LibraryGenerator::ean13CheckDigit(twelve));
    if (hyphenated) {
        // The hyphenated form splits the same digits into prefix, group, registrant, title and
        // check: "978-3-123-04567-" followed by the check digit.
        return utf8("978-3-") + registrant + u'-' + title + u'-' + check;
    }
    return twelve + check;
}

QString spineLabel(const QString& shelf, const QString& authorName) {
    // The shelf followed by the first three letters of the author name in capitals: shelf "K" with
    // "Müller" gives "K MÜL". A name shorter than three letters is used whole.
    return shelf + u' ' + authorName.left(3).toUpper();
}

QString mailPart(const QString& text) {
    // Lowercasing first means only lower-case umlauts need replacing: "Jördis Müller" becomes
    // "joerdis.mueller". Other accented letters pass through unchanged.
    QString result = text.toLower();
    result.replace(u'ä', utf8("ae"))
        .replace(u'ö', utf8("oe"))
        .replace(u'ü', utf8("ue"))
        .replace(u'ß', utf8("ss"));
    result.replace(u' ', u'.');
    return result;
}

} // namespace kolvu::bench::content
