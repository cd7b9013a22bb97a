#pragma once
// The callbacks through which a form reaches a window of a library above its
// own (the desk reaches the log window, the books form and the printing
// forms). Each form, or the registration of its command, registers its hooks
// while it exists; the data module owns the slots, and every form has the
// data module, so no hook is a global.

#include "common/OutputMode.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class QWidget;

namespace kolvu {

// The printing forms, for the desk: registered once the report engine can print.
struct DeskPrintHooks {
    // TfrmDruckAssistent.PrintLeihschein: the loan slip of a reader; printed, previewed or edited.
    std::function<void(QWidget* sender, int kindId, OutputMode mode)> PrintLeihschein;
    // The report runner: loads the template file, sets the variables (typed
    // values by name) and prints the data module's qryDrucken in the mode.
    std::function<void(QWidget* sender, const QString& templateFile, const QVariantMap& variables,
                       OutputMode mode)>
        PrintReport;
};

// What the cover of a lookup came to.
enum class PictureOutcome {
    Stored,    // the cover is in the picture cache
    NoPicture, // the service names no usable cover for the code
    Failed,    // download, picture data or file failed: the error says why
};

// The online lookup TfrmBuchAbfrage's part, for the books form (its lookup
// button and automatic lookup, its "Bild suchen") and the picture reload.
struct BookLookupHooks {
    // Shows the lookup form modally on the current copy of the data module's
    // tblBuch: it looks the copy up, shows the title and, on the user's word,
    // takes it over into the copy (which is posted) and stores the cover.
    std::function<void()> showLookup;
    // Looks the code up and stores its cover as <code>.jpg in the picture cache.
    // isbn: the copy's ISBN for the second try when the service does not know
    // the code. silent: no "kein Bild verfügbar" box. A failure's text comes
    // back in *error for the caller to show.
    std::function<PictureOutcome(int buchId, const QString& code, const QString& isbn, bool silent,
                                 QString* error)>
        BildSpeichern;
};

// The download form TfrmUpdate, for the title-list match.
struct TitleListDownloadHooks {
    // Downloads the service's overall title list with the download form shown
    // modally. The file it stored; std::nullopt when there is none, with the
    // reason in *error (empty when the user cancelled).
    std::function<std::optional<QString>(QString* error)> download;
};

// One form's registration; empty while the form does not exist. A second
// registration while one is in place is refused: it would silently cut the
// first form off (or replace a check it makes).
template <class Hooks> class FormHookSlot {
public:
    void set(Hooks hooks) {
        if (m_hooks) {
            throw std::logic_error("FormHookSlot: the hooks are registered already");
        }
        m_hooks = std::move(hooks);
    }
    void clear() { m_hooks.reset(); }
    // The hooks while the form exists, else nullptr.
    const Hooks* get() const { return m_hooks ? &*m_hooks : nullptr; }
    // Calls one hook while it is registered; nothing otherwise.
    template <class Fn, class... Args> void call(std::function<Fn> Hooks::*hook, Args&&... args) const {
        if (m_hooks && (*m_hooks).*hook) {
            // A copy: the call may end the form, which clears the registration.
            const std::function<Fn> run = (*m_hooks).*hook;
            run(std::forward<Args>(args)...);
        }
    }

private:
    std::optional<Hooks> m_hooks;
};

// The registry the data module owns (TdmVudadov::formHooks).
struct FormHooks {
    FormHookSlot<DeskPrintHooks> deskPrinting;
    FormHookSlot<BookLookupHooks> bookLookup;               // TfrmBuchAbfrage
    FormHookSlot<TitleListDownloadHooks> titleListDownload; // TfrmUpdate
};

// Registers a form's hooks for the lifetime of this object (a member of the form).
template <class Hooks> class ScopedFormHooks {
public:
    ScopedFormHooks(FormHookSlot<Hooks>& slot, Hooks hooks) : m_slot(slot) { m_slot.set(std::move(hooks)); }
    ~ScopedFormHooks() { m_slot.clear(); }
    ScopedFormHooks(const ScopedFormHooks&) = delete;
    ScopedFormHooks& operator=(const ScopedFormHooks&) = delete;

private:
    FormHookSlot<Hooks>& m_slot;
};

} // namespace kolvu
