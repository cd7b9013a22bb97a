#pragma once
// The callbacks through which the data module reaches the data forms without
// knowing them: each form registers its hooks while it exists.

#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace kolvu {

// Which navigator buttons a data-change handler enables.
struct NavigatorButtons {
    bool insert = false;
    bool remove = false; // "Delete"
    bool edit = false;
    bool post = false;
    bool cancel = false;
    bool operator==(const NavigatorButtons& other) const = default;
};

// What the four data forms (books, readers, authors, publishers) share.
// An unset callback does nothing (or answers false / an empty text).
struct DataFormHooks {
    // The form is the application's active window.
    std::function<bool()> isActiveWindow;
    // Editable (true) or read-only (false).
    std::function<void(bool enable)> dis_en_able;
    // The navigator DBNavigator2.
    std::function<void(const NavigatorButtons& enabled)> setNavigator;
    // edCreateuser / edUpdateUser (books and readers).
    std::function<void(const QString& createUser, const QString& updateUser)> setStampTexts;
};

// The books form TfrmVudadov.
struct BooksFormHooks : DataFormHooks {
    std::function<void(bool isSchoolBook)> SetLabel3Caption;
    std::function<void()> LadeBild;
    // PageControl1 shows the page tsDetail.
    std::function<bool()> isDetailPageShown;
    // Empties the ISBN edit DBEdit11 and the barcode edit DBEdit2.
    std::function<void()> clearIsbnAndBarcodeEdits;
    // Gives the barcode edit DBEdit2 the focus and selects its text.
    std::function<void()> focusBarcodeEdit;
    // The due date edit edBis.
    std::function<void(const QString& text)> setDueDateText;
    // The delisted check box DBCBAusgelistet is checked.
    std::function<bool()> isDelistedChecked;
};

// The readers form TfrmKinder.
struct ReadersFormHooks : DataFormHooks {
    // The new-barcode routine Button1Click (sender: the data module).
    std::function<void()> Button1Click;
    // The barcode edit DBEdit9.
    std::function<QString()> barcodeEditText;
    // Focus on the surname edit DBEdit2 when it can take it.
    std::function<void()> focusSurnameEdit;
    // Shows or hides the own-limit edit DBEdit1.
    std::function<void(bool visible)> setOwnLimitVisible;
    // The password typed into pwEdit and not stored yet.
    std::function<QString()> passwordEditText;
    std::function<void(bool readOnly)> setPasswordReadOnly;
    std::function<void()> clearPasswordEdit;
    // The user-name edit DBEdit13.
    std::function<QString()> userNameEditText;
    std::function<void()> clearUserNameEdit;
    // StatusBar1.
    std::function<void(const QString& text)> setStatusText;
};

// One form's registration; empty while the form does not exist.
template <class Hooks> class FormHookSlot {
public:
    void set(Hooks hooks) { m_hooks = std::move(hooks); }
    void clear() { m_hooks.reset(); }
    // The hooks while the form exists, else nullptr.
    const Hooks* get() const { return m_hooks ? &*m_hooks : nullptr; }
    // The hooks while the form exists and is the active window, else nullptr.
    const Hooks* active() const {
        if (m_hooks && m_hooks->isActiveWindow && m_hooks->isActiveWindow()) {
            return &*m_hooks;
        }
        return nullptr;
    }

private:
    std::optional<Hooks> m_hooks;
};

// The registry the data module owns (TdmVudadov::formHooks).
struct FormHooks {
    FormHookSlot<BooksFormHooks> books;     // TfrmVudadov
    FormHookSlot<ReadersFormHooks> readers; // TfrmKinder
    FormHookSlot<DataFormHooks> authors;    // TfrmAutor
    FormHookSlot<DataFormHooks> publishers; // TfrmVerlag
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
