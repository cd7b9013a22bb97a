/*
 * Keeps one entry per command id in a key-ordered map. addForm and addAction check the entry and
 * insert it. run either calls the routine, builds a fresh form for a per-run command, or fetches
 * the kept form through keptForm and shows or raises it. Kept forms are built on first use by
 * makeForm, and their ids are appended to m_created. The destructor releases them newest first,
 * then runs the hook detachers, also newest first.
 */
#include "commands/CommandRegistry.h"

#include <stdexcept>
#include <string>

namespace kolvu {

namespace {

// Every refusal names the command's key in quotes, e.g. CommandRegistry: a second registration of
// "TfrmAutor".
[[noreturn]] void refuse(const char* what, CommandId id) {
    throw std::logic_error(std::string("CommandRegistry: ") + what + " \"" + id.key() + "\"");
}

// Brings a form that is already on the screen to the front instead of showing it again.
bool raiseIfShown(ui::Form& form) {
    if (!form.isVisible()) {
        return false;
    }
    form.raise();
    form.activateWindow();
    return true;
}

} // namespace

CommandRegistry::CommandRegistry(TdmVudadov& dm, QObject* parent) : QObject(parent), m_dm(dm) {}

// Forms go in reverse creation order, so a form created later is gone before the ones created
// earlier. An id whose entry was removed is simply not found and skipped. The hook slots are
// emptied only afterwards, so they still hold their hooks while the forms are destroyed.
CommandRegistry::~CommandRegistry() {
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        const auto found = m_entries.find(*it);
        if (found != m_entries.end()) {
            found->second.form.reset();
        }
    }
    for (auto it = m_detach.rbegin(); it != m_detach.rend(); ++it) {
        (*it)();
    }
}

void CommandRegistry::insert(CommandId id, Entry entry) {
    if (m_entries.count(id) != 0) {
        refuse("a second registration of", id);
    }
    m_entries.emplace(id, std::move(entry));
    emit changed();
}

void CommandRegistry::addForm(CommandId id, Modality modality, FormFactory factory, FormLifetime lifetime) {
    if (!factory) {
        refuse("no factory for", id);
    }
    if (lifetime == FormLifetime::PerRun && modality == Modality::NonModal) {
        // Nothing would be left to release it once the show returns at once.
        refuse("a form created for each run must be modal:", id);
    }
    Entry entry;
    entry.factory = std::move(factory);
    entry.modality = modality;
    entry.lifetime = lifetime;
    insert(id, std::move(entry));
}

void CommandRegistry::addAction(CommandId id, Action action) {
    if (!action) {
        refuse("no routine for", id);
    }
    Entry entry;
    entry.action = std::move(action);
    insert(id, std::move(entry));
}

void CommandRegistry::remove(CommandId id) {
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        return;
    }
    // The form is moved out before the erase, so erasing the entry does not destroy it at once.
    // The id also leaves m_created, so the destructor never looks for it.
    std::unique_ptr<ui::Form> form = std::move(found->second.form);
    m_entries.erase(found);
    std::erase(m_created, id);
    if (form) {
        // It may be the window whose event is running now.
        form.release()->deleteLater();
    }
    emit changed();
}

bool CommandRegistry::isRegistered(CommandId id) const {
    return m_entries.count(id) != 0;
}

std::vector<CommandId> CommandRegistry::ids() const {
    std::vector<CommandId> result;
    result.reserve(m_entries.size());
    for (const auto& [id, entry] : m_entries) {
        result.push_back(id);
    }
    return result;
}

std::unique_ptr<ui::Form> CommandRegistry::makeForm(Entry& entry) {
    // A copy: the factory may register further commands.
    const FormFactory factory = entry.factory;
    std::unique_ptr<ui::Form> form(factory(*this));
    form->ensureCreated();
    return form;
}

ui::Form* CommandRegistry::createdForm(CommandId id) const {
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : found->second.form.get();
}

ui::Form* CommandRegistry::keptForm(CommandId id) {
    auto found = m_entries.find(id);
    // Action entries have no factory and per-run forms are never stored, so both give nullptr here
    // just like an unknown id.
    if (found == m_entries.end() || !found->second.factory || found->second.lifetime != FormLifetime::Kept) {
        return nullptr;
    }
    if (!found->second.form) {
        std::unique_ptr<ui::Form> form = makeForm(found->second);
        // The factory may have added entries: find this one again.
        found = m_entries.find(id);
        found->second.form = std::move(form);
        // Appended only at creation, so m_created lists each kept id once, in creation order.
        m_created.push_back(id);
    }
    return found->second.form.get();
}

bool CommandRegistry::run(CommandId id) {
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        return false;
    }
    const Entry& entry = found->second;
    if (entry.action) {
        // A copy: the routine may take its own command out.
        const Action action = entry.action;
        action();
        return true;
    }
    // The per-run form lives only in this local unique_ptr. showModal blocks, and the form is
    // destroyed when run returns or when showModal throws.
    if (entry.lifetime == FormLifetime::PerRun) {
        std::unique_ptr<ui::Form> form = makeForm(found->second);
        form->showModal();
        return true;
    }
    const Modality modality = entry.modality;
    // Never null here: addForm refuses an entry without a factory, and both actions and per-run
    // entries have already returned.
    ui::Form* form = keptForm(id);
    if (raiseIfShown(*form)) {
        return true;
    }
    if (modality == Modality::Modal) {
        form->showModal();
    } else {
        form->showNonModal();
    }
    return true;
}

} // namespace kolvu
