#pragma once
// A small library for the reference-data forms: three authors, two publishers,
// three copies and the default media types, with the data module started.

#include "catalogue/TfrmAutor.h"
#include "catalogue/TfrmMedientyp.h"
#include "catalogue/TfrmVerlag.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QTest>
#include <memory>

namespace kolvu::test {

// The forms with a count of their activations, so that tests can wait for one.
template <class F> class Counting : public F {
public:
    using F::F;
    int activations = 0;

protected:
    void formActivate() override {
        F::formActivate();
        ++activations;
    }
};

// Authors: Lindgren (2 copies, Oetinger), Ende (1 copy, Thienemann), Funke
// (marked, no copies). Publishers: Oetinger, Hamburg; Thienemann, Stuttgart.
class CatalogueTest : public DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the data module in the language, every right granted.
    TdmVudadov& start(int language = 1031);

    Counting<TfrmAutor>& authors();
    Counting<TfrmVerlag>& publishers();
    TfrmMedientyp& mediaTypes();
    // Ends the authors form (one may exist at a time: it holds the data module's hooks).
    void endAuthors() { m_authors.reset(); }
    // Shows the form without blocking and waits for its activation.
    template <class F> void showAndActivate(Counting<F>& form) {
        const int before = form.activations;
        form.showNonModal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.activations > before; }, 5000));
    }
    // Another window takes the focus and gives it back (a second activation).
    template <class F> void leaveAndComeBack(Counting<F>& form) {
        const int before = form.activations;
        ui::Form other;
        other.showNonModal();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        other.close();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.activations > before; }, 5000));
    }

    int count(const QString& sqlCount, const QVariantMap& params = {}) {
        return value(sqlCount, params).toInt();
    }
    int addCopy(const QString& titel, int autorId, int verlagId, int inventarnummer);

    int lindgren = 0, ende = 0, funke = 0;
    int oetinger = 0, thienemann = 0;
    int momo = 0, ronja = 0, michel = 0;

private:
    std::unique_ptr<Counting<TfrmAutor>> m_authors;
    std::unique_ptr<Counting<TfrmVerlag>> m_publishers;
    std::unique_ptr<TfrmMedientyp> m_mediaTypes;
};

} // namespace kolvu::test
