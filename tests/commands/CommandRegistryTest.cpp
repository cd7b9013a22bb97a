// The command registry: forms made on first use and owned, shown as registered,
// nothing registered twice, everything released in order.

#include "commands/CommandRegistry.h"
#include "data/TdmVudadov.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace kolvu::test {
namespace {

// Two form ids and one action id. CommandId is built at compile time from its key.
constexpr CommandId kProbe{"TfrmProbe"};
constexpr CommandId kOther{"TfrmOther"};
constexpr CommandId kRoutine{"RoutineClick"};

// Checked at compile time: two ids made from the same key compare equal.
static_assert(CommandId{"TfrmProbe"} == kProbe, "ids compare by their keys");

// A form as the feature libraries write them; it records its life in a shared log.
class ProbeForm : public ui::Form {
public:
    // The constructor logs "made <name>" and the destructor logs "released <name>", so the shared
    // log records the order of creation and release. The log is held by reference and must outlive
    // the form.
    ProbeForm(TdmVudadov& dm, QStringList& log, const QString& name)
        : dataModule(&dm), m_log(log), m_name(name) {
        m_log << QStringLiteral("made ") + m_name;
    }
    ~ProbeForm() override { m_log << QStringLiteral("released ") + m_name; }
    // Lets a test check which data module the factory handed over.
    TdmVudadov* dataModule;
    // Counts formActivate calls. The tests wait for it to reach 1 after a show.
    int activations = 0;

protected:
    void formActivate() override { ++activations; }

private:
    QStringList& m_log;
    QString m_name;
};

class OtherForm : public ui::Form {
public:
    explicit OtherForm(TdmVudadov&) {}
};

// Members are destroyed in reverse order, so m_commands goes first. log and m_dm are still alive
// when the registry releases its forms and the forms write "released".
class CommandRegistryTest : public KolvuTest {
protected:
    CommandRegistry& commands() { return *m_commands; }
    // Registers a factory that makes a ProbeForm with the registry's data module and the fixture's
    // log, named after the id. The form is kept unless PerRun is given.
    void addProbe(CommandId id, Modality modality, FormLifetime lifetime = FormLifetime::Kept) {
        const QString name = id.name();
        commands().addForm(
            id, modality,
            [this, name](CommandRegistry& r) { return new ProbeForm(r.dataModule(), log, name); }, lifetime);
    }
    // Closes the innermost modal form once its show has begun.
    static void closeModalSoon(std::function<void(ui::Form&)> whileShown = {}) {
        // singleShot(0) runs once the event loop turns, which is inside the modal show. qWaitFor
        // polls up to 5 s for a modal form to appear.
        QTimer::singleShot(0, [whileShown] {
            ASSERT_TRUE(QTest::qWaitFor([] { return ui::Form::topModalForm() != nullptr; }, 5000));
            ui::Form& form = *ui::Form::topModalForm();
            if (whileShown) {
                whileShown(form);
            }
            // Ending with Ok returns control to whoever began the modal show.
            form.done(ui::ModalResult::Ok);
        });
    }

    TdmVudadov m_dm;
    QStringList log;
    std::unique_ptr<CommandRegistry> m_commands = std::make_unique<CommandRegistry>(m_dm);
};

// existingForm never creates a form, while form creates one on the first call only. Two runs reuse
// it, so the log holds a single "made".
TEST_F(CommandRegistryTest, AFormIsMadeOnFirstUseWithTheDataModuleAndKept) {
    addProbe(kProbe, Modality::NonModal);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(commands().existingForm<ProbeForm>(kProbe), nullptr);

    ProbeForm* form = commands().form<ProbeForm>(kProbe);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->dataModule, &m_dm);
    EXPECT_EQ(commands().form<ProbeForm>(kProbe), form);
    ASSERT_TRUE(commands().run(kProbe));
    ASSERT_TRUE(commands().run(kProbe));
    EXPECT_EQ(commands().existingForm<ProbeForm>(kProbe), form);
    EXPECT_EQ(log, QStringList{QStringLiteral("made TfrmProbe")});
}

// Each case starts a fresh registry, so a form from the previous case is not reused.
TEST_F(CommandRegistryTest, EachFormIsShownAsItsCommandSays) {
    const struct {
        const char* name;
        Modality modality;
        bool shownModally;
    } cases[] = {
        {"modal", Modality::Modal, true},
        {"without blocking", Modality::NonModal, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_commands = std::make_unique<CommandRegistry>(m_dm);
        addProbe(kProbe, c.modality);
        bool wasModal = false;
        if (c.shownModally) {
            // Modality is read from inside the show, since a modal show is over by the time run
            // returns.
            closeModalSoon([&](ui::Form& form) {
                wasModal = form.isShownModally();
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return static_cast<ProbeForm&>(form).activations == 1; }, 5000));
            });
        }
        ASSERT_TRUE(commands().run(kProbe));
        ProbeForm* form = commands().existingForm<ProbeForm>(kProbe);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(wasModal, c.shownModally);
        // A modal show has ended when run returns; a show without blocking goes on.
        EXPECT_EQ(form->isVisible(), !c.shownModally);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->activations == 1; }, 5000));
        // Closing lets the next case start with no form visible.
        form->close();
    }
}

// The form is already modal through showModal. A run made during that show still returns true, and
// the form must stay the modal one on top.
TEST_F(CommandRegistryTest, AFormShownAlreadyIsOnlyBroughtToTheFront) {
    addProbe(kProbe, Modality::NonModal);
    ProbeForm* form = commands().form<ProbeForm>(kProbe);
    // Another window shows it modally (the readers form shows the desk so); the
    // command, run meanwhile, must not try to show it a second time.
    bool stillModal = false;
    closeModalSoon([&](ui::Form& shown) {
        EXPECT_EQ(&shown, form);
        EXPECT_TRUE(commands().run(kProbe));
        stillModal = form->isShownModally() && ui::Form::topModalForm() == form;
    });
    form->showModal();
    EXPECT_TRUE(stillModal);
}

// With PerRun each run makes a form and releases it on close, so the log alternates "made" and
// "released" and form<> gives no shared instance.
TEST_F(CommandRegistryTest, AFormMadeForEachRunIsReleasedWhenItCloses) {
    addProbe(kProbe, Modality::Modal, FormLifetime::PerRun);
    for (int run = 0; run < 2; ++run) {
        closeModalSoon();
        ASSERT_TRUE(commands().run(kProbe));
    }
    EXPECT_EQ(log, (QStringList{QStringLiteral("made TfrmProbe"), QStringLiteral("released TfrmProbe"),
                                QStringLiteral("made TfrmProbe"), QStringLiteral("released TfrmProbe")}));
    // It has no shared instance.
    EXPECT_EQ(commands().form<ProbeForm>(kProbe), nullptr);
}

// Registering an id that already exists throws, whether it belongs to an action or a form and
// whatever the form type.
TEST_F(CommandRegistryTest, NothingIsRegisteredTwiceOrHalf) {
    int ran = 0;
    commands().addAction(kRoutine, [&] { ++ran; });
    addProbe(kProbe, Modality::Modal);
    auto factory = [](CommandRegistry& r) { return new OtherForm(r.dataModule()); };
    EXPECT_THROW(commands().addAction(kRoutine, [] {}), std::logic_error);
    EXPECT_THROW(commands().addForm<OtherForm>(kRoutine, Modality::Modal), std::logic_error);
    EXPECT_THROW(commands().addForm(kProbe, Modality::NonModal, factory), std::logic_error);
    // Half a command: no routine, no factory, or a form made for each run that would not block.
    EXPECT_THROW(commands().addAction(kOther, {}), std::logic_error);
    EXPECT_THROW(commands().addForm(kOther, Modality::Modal, CommandRegistry::FormFactory{}),
                 std::logic_error);
    EXPECT_THROW(commands().addForm<OtherForm>(kOther, Modality::NonModal, FormLifetime::PerRun),
                 std::logic_error);
    // A refused registration leaves nothing behind under kOther.
    EXPECT_FALSE(commands().isRegistered(kOther));

    // The first registrations stand.
    ASSERT_TRUE(commands().run(kRoutine));
    EXPECT_EQ(ran, 1);
    EXPECT_NE(commands().form<ProbeForm>(kProbe), nullptr);
}

// run fails for an unknown id. form<T> gives null for an unknown id, an action id, or the wrong
// form type. The single "made" comes from form<OtherForm>(kProbe), which made the ProbeForm yet
// returned null.
TEST_F(CommandRegistryTest, WhatIsNotAFormOfThatKindGivesNoForm) {
    commands().addAction(kRoutine, [] {});
    addProbe(kProbe, Modality::Modal);
    EXPECT_FALSE(commands().run(kOther));
    EXPECT_EQ(commands().form<ProbeForm>(kOther), nullptr);
    EXPECT_EQ(commands().form<ProbeForm>(kRoutine), nullptr);
    EXPECT_EQ(commands().form<OtherForm>(kProbe), nullptr);
    EXPECT_EQ(log, QStringList{QStringLiteral("made TfrmProbe")});
}

// Each add emits changed once, giving 2. Removing a registered id emits once more, giving 3.
// Removing a missing id emits nothing.
TEST_F(CommandRegistryTest, TakingACommandOutReleasesItsFormAndTellsTheWindow) {
    QSignalSpy changed(&commands(), &CommandRegistry::changed);
    addProbe(kProbe, Modality::NonModal);
    commands().addAction(kRoutine, [] {});
    EXPECT_EQ(changed.count(), 2);
    QPointer<ProbeForm> form = commands().form<ProbeForm>(kProbe);

    commands().remove(kProbe);
    commands().remove(kOther); // not there: nothing happens
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(commands().isRegistered(kProbe));
    EXPECT_FALSE(commands().run(kProbe));
    // The release is waited for, not checked at once, since it may happen later in the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    // Registered again, it makes a new form.
    addProbe(kProbe, Modality::NonModal);
    EXPECT_NE(commands().form<ProbeForm>(kProbe), nullptr);
    EXPECT_EQ(log.count(QStringLiteral("made TfrmProbe")), 2);
    // ids lists registration order: kRoutine, then kProbe added back at the end.
    EXPECT_EQ(commands().ids(), (std::vector<CommandId>{kRoutine, kProbe}));
}

// Forms made in the order Other, then Probe, are released Probe first. Destroying the registry
// also empties the hook slot it filled.
TEST_F(CommandRegistryTest, TheEndReleasesTheFormsLastMadeFirstAndEmptiesTheHooks) {
    addProbe(kProbe, Modality::NonModal);
    addProbe(kOther, Modality::NonModal);
    commands().form<ProbeForm>(kOther);
    commands().form<ProbeForm>(kProbe);
    FormHookSlot<TitleListDownloadHooks> slot;
    // The hooks' function returns an empty optional. Only the filling of the slot matters here.
    commands().attachHooks(slot, TitleListDownloadHooks{[](QString*) { return std::optional<QString>(); }});
    ASSERT_NE(slot.get(), nullptr);
    // A slot in use is not taken over.
    EXPECT_THROW(commands().attachHooks(slot, TitleListDownloadHooks{}), std::logic_error);

    // Destroying the registry releases its forms and hooks.
    m_commands.reset();
    EXPECT_EQ(log, (QStringList{QStringLiteral("made TfrmOther"), QStringLiteral("made TfrmProbe"),
                                QStringLiteral("released TfrmProbe"), QStringLiteral("released TfrmOther")}));
    EXPECT_EQ(slot.get(), nullptr);
}

} // namespace
} // namespace kolvu::test
