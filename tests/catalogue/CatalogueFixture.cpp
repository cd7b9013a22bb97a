/*
 * Builds the catalogue fixture on top of the data-module one. SetUp fills authors, publishers and
 * copies through SQL and keeps their ids in members. start writes the language, then starts the
 * module with every right. Each form accessor creates its form on the first call and returns the
 * same one afterwards. TearDown destroys those forms before the base fixture tears down and
 * returns language and formats to German.
 */
#include "tests/catalogue/CatalogueFixture.h"

#include "common/Translate.h"
#include "platform/core/Formats.h"
#include "platform/ui/Form.h"

namespace kolvu::test {

void CatalogueTest::SetUp() {
    DataModuleTest::SetUp();
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    auto author = [this](const char* name, const char* vorname, const char* markiert) {
        exec(QStringLiteral("INSERT INTO autor (Name, Vorname, markiert) VALUES (:n, :v, :m)"),
             {{QStringLiteral("n"), QString::fromUtf8(name)},
              {QStringLiteral("v"), QString::fromUtf8(vorname)},
              {QStringLiteral("m"), QString::fromUtf8(markiert)}});
        // lastInsertId is read straight after each insert, so the returned id belongs to that row.
        return int(sql().lastInsertId());
    };
    lindgren = author("Lindgren", "Astrid", "F");
    ende = author("Ende", "Michael", "F");
    funke = author("Funke", "Cornelia", "T");
    auto publisher = [this](const char* name, const char* ort) {
        exec(QStringLiteral("INSERT INTO verlag (Name, Ort, markiert) VALUES (:n, :o, 'F')"),
             {{QStringLiteral("n"), QString::fromUtf8(name)}, {QStringLiteral("o"), QString::fromUtf8(ort)}});
        return int(sql().lastInsertId());
    };
    oetinger = publisher("Oetinger", "Hamburg");
    thienemann = publisher("Thienemann", "Stuttgart");
    ronja = addCopy(QStringLiteral("Ronja Räubertochter"), lindgren, oetinger, 101);
    michel = addCopy(QStringLiteral("Michel aus Lönneberga"), lindgren, oetinger, 102);
    momo = addCopy(QStringLiteral("Momo"), ende, thienemann, 103);
    exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'F'"));
}

void CatalogueTest::TearDown() {
    // The forms before the data module whose tables they show.
    m_authors.reset();
    m_publishers.reset();
    m_mediaTypes.reset();
    // Language and formats go back to German, so a test that started in another language leaves
    // nothing behind.
    unloadLanguageFile();
    setLanguageFolder(QString());
    Formats::setForLanguage(LanguageGerman);
    DataModuleTest::TearDown();
}

int CatalogueTest::addCopy(const QString& titel, int autorId, int verlagId, int inventarnummer) {
    // Every copy gets media type 2 and a 13-character barcode: 20000000 plus the inventory number
    // padded to five digits, so 101 gives 2000000000101.
    exec(QStringLiteral("INSERT INTO buch (Titel, Autor_id, Verlag_id, Inventarnummer, Medientyp, Barcode) "
                        "VALUES (:t, :a, :v, :i, 2, :b)"),
         {{QStringLiteral("t"), titel},
          {QStringLiteral("a"), autorId},
          {QStringLiteral("v"), verlagId},
          {QStringLiteral("i"), inventarnummer},
          {QStringLiteral("b"), QStringLiteral("20000000%1").arg(inventarnummer, 5, 10, QLatin1Char('0'))}});
    return int(sql().lastInsertId());
}

TdmVudadov& CatalogueTest::start(int language) {
    exec(QStringLiteral("UPDATE vorgaben SET Sprache = :s"), {{QStringLiteral("s"), language}});
    // Only a language other than German loads its file and switches the formats; TearDown undoes
    // both.
    if (language != LanguageGerman) {
        LoadLanguageFile(languageFileName(), language);
        Formats::setForLanguage(language);
    }
    TdmVudadov& module = startedDataModule();
    module.SetAllRights(true);
    return module;
}

Counting<TfrmAutor>& CatalogueTest::authors() {
    // The form is created on the first call with the data module and kept until endAuthors or
    // TearDown resets it.
    if (!m_authors) {
        m_authors.reset(ui::createForm<Counting<TfrmAutor>>(dm()));
    }
    return *m_authors;
}

Counting<TfrmVerlag>& CatalogueTest::publishers() {
    if (!m_publishers) {
        m_publishers.reset(ui::createForm<Counting<TfrmVerlag>>(dm()));
    }
    return *m_publishers;
}

TfrmMedientyp& CatalogueTest::mediaTypes() {
    if (!m_mediaTypes) {
        m_mediaTypes.reset(ui::createForm<TfrmMedientyp>(dm()));
    }
    return *m_mediaTypes;
}

} // namespace kolvu::test
