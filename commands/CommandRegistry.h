#pragma once
// The program's commands in one registry: each command has a constant id
// (commands/CommandIds.h) and either a routine or a form. The registry creates a
// form on first use, owns it and shows it modally or without blocking; the
// main window's menus and buttons run their commands through it, and a
// command nobody registered stays disabled there ("not available yet").
//
// Each feature library registers its own commands with one function
// (registerShellCommands, registerCatalogueCommands, registerCirculationCommands,
// registerReportsCommands, registerExchangeCommands); app/ProgramCommands.cpp
// calls them in that order. Adding a form and its command:
//
//   // catalogue/TfrmAutor.h: the form takes the data module by its constructor.
//   class TfrmAutor : public ui::Form {
//       Q_OBJECT
//   public:
//       explicit TfrmAutor(TdmVudadov& dm, QWidget* parent = nullptr);
//   };
//
//   // catalogue/CatalogueCommands.cpp
//   void registerCatalogueCommands(CommandRegistry& commands) {
//       commands.addForm<TfrmAutor>(cmd::Autoren, Modality::Modal);
//   }
//
// A form that is created for each run and released when its modal show ends
// (the import, the ordering form, ...) adds FormLifetime::PerRun. A form that
// needs more than the data module gets a factory:
//
//   commands.addForm(cmd::Buecher, Modality::Modal, [](CommandRegistry& r) {
//       return new TfrmVudadov(r.dataModule(), r); // it opens the desk through r
//   });
//
// A routine (a maintenance command, an export) is an action:
//
//   commands.addAction(cmd::Datensicherung, [&dm] { runBackup(dm); });
//
// Other code reaches a form through the registry, never through a global:
// commands.form<TfrmAusleihen>(cmd::Ausleihe) gives the desk (created now if
// it does not exist yet). Windows of a lower library that must reach a form of
// a higher one announce it by a signal of the data module that the higher
// registration connects for as long as the registry lives:
//
//   QObject::connect(&dm, &TdmVudadov::copyToComplete, &commands, [&commands](int buchId) {
//       commands.form<TfrmVudadov>(cmd::Buecher)->editCopy(buchId); });
//
// Those that need an answer back (the printing forms, the online lookup) are
// reached through the data module's FormHooks, which a registration fills with
// attachHooks.
//
// Registering an id twice, or attaching a hook slot that is in use, is refused
// with std::logic_error: nothing replaces a command or a check silently.

#include "data/FormHooks.h"
#include "platform/ui/Form.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace kolvu {

class TdmVudadov;

// A command's constant id; its key is the name of the form's class or of the
// routine ("TfrmAutor", "fremdExportClick"). Ids are compared by their keys.
class CommandId {
public:
    constexpr explicit CommandId(const char* key) : m_key(key) {}
    constexpr const char* key() const { return m_key; }
    QString name() const { return QString::fromLatin1(m_key); }
    friend constexpr bool operator==(CommandId a, CommandId b) {
        return std::string_view(a.m_key) == std::string_view(b.m_key);
    }
    friend constexpr bool operator<(CommandId a, CommandId b) {
        return std::string_view(a.m_key) < std::string_view(b.m_key);
    }

private:
    const char* m_key;
};

// How a form command shows its form.
enum class Modality {
    Modal,    // blocks the windows open at that moment until it closes
    NonModal, // shown without blocking and brought to the front
};

// How long a form command's form lives.
enum class FormLifetime {
    Kept,   // created on first use, kept until the registry ends
    PerRun, // created for each run, released when its modal show ends (Modal only)
};

class CommandRegistry : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using FormFactory = std::function<ui::Form*(CommandRegistry&)>;

    explicit CommandRegistry(TdmVudadov& dm, QObject* parent = nullptr);
    // Releases the forms, the last created first, and empties the attached hook slots.
    ~CommandRegistry() override;
    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    TdmVudadov& dataModule() const { return m_dm; }

    // A form command whose form is `new F(dataModule())`.
    template <class F>
    void addForm(CommandId id, Modality modality, FormLifetime lifetime = FormLifetime::Kept) {
        addForm(
            id, modality, [](CommandRegistry& r) -> ui::Form* { return new F(r.dataModule()); }, lifetime);
    }
    // A form command with its own factory (the registry takes the form it returns).
    void addForm(CommandId id, Modality modality, FormFactory factory,
                 FormLifetime lifetime = FormLifetime::Kept);
    // A command that runs a routine.
    void addAction(CommandId id, Action action);
    // Takes a command out (its form, if one exists, is released); nothing when it is not registered.
    void remove(CommandId id);

    bool isRegistered(CommandId id) const;
    // The ids registered, in key order.
    std::vector<CommandId> ids() const;

    // Runs the command: the routine, or the form shown as registered (a form
    // that is already shown is only brought to the front). False when the id
    // is not registered. Errors of the routine or the form reach the caller.
    bool run(CommandId id);

    // The form of a kept form command, created now when it does not exist yet;
    // nullptr when the id is no kept form command or its form is no F.
    template <class F> F* form(CommandId id) { return dynamic_cast<F*>(keptForm(id)); }
    // The form while it exists, without creating it.
    template <class F> F* existingForm(CommandId id) const { return dynamic_cast<F*>(createdForm(id)); }

    // Fills the slot for the registry's lifetime (it is emptied when the registry ends).
    template <class Hooks> void attachHooks(FormHookSlot<Hooks>& slot, Hooks hooks) {
        slot.set(std::move(hooks));
        m_detach.push_back([&slot] { slot.clear(); });
    }

signals:
    // A command was added or taken out.
    void changed();

private:
    struct Entry {
        Action action;
        FormFactory factory;
        Modality modality = Modality::Modal;
        FormLifetime lifetime = FormLifetime::Kept;
        std::unique_ptr<ui::Form> form; // a kept form once created
    };
    void insert(CommandId id, Entry entry);
    ui::Form* keptForm(CommandId id);
    ui::Form* createdForm(CommandId id) const;
    std::unique_ptr<ui::Form> makeForm(Entry& entry);

    TdmVudadov& m_dm;
    std::map<CommandId, Entry> m_entries;
    // Kept forms in the order they were created, so that they are released the other way round.
    std::vector<CommandId> m_created;
    std::vector<std::function<void()>> m_detach;
};

} // namespace kolvu
