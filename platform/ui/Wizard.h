#pragma once
// Base of the step-by-step forms: pages with Back, Next, Finish and Cancel.

#include "platform/ui/Form.h"

#include <QVector>

class QPushButton;
class QStackedWidget;

namespace kolvu::ui {

// A form that shows one page at a time. Next asks pageNext() of the current
// page (the place for the page's work; false stays on it), then prepares the
// new page with pageBeforeShow() and reports it with pageChanged(). Next and
// Finish are enabled only while pageCompleted() holds for the current page;
// call updateButtons() when that may have changed. Finish on the last page
// runs wizardCompleted(), Cancel (and Esc) runs wizardCancel().
class Wizard : public Form {
    Q_OBJECT

public:
    explicit Wizard(QWidget* parent = nullptr);

    // Adds a page (its objectName is kept) and returns its index.
    int addPage(QWidget* page);
    int pageCount() const;
    QWidget* page(int index) const;
    int currentIndex() const { return m_current; }
    QWidget* currentPage() const { return page(m_current); }
    // Goes to a page without asking the current one (the start page, say).
    void setCurrentIndex(int index);

    void next();
    void back();
    void finish();
    void cancel();

    // Back may be switched off for a single page (a page whose work cannot be undone).
    void setBackAllowed(int index, bool allowed);
    // Switches Back, Next and Finish off while a page's work runs, and on again;
    // Cancel stays, so that the work can be cancelled between its steps.
    void setNavigationEnabled(bool enabled);
    void updateButtons();
    // The navigation's captions in a given language, for a wizard that keeps
    // its own language whatever the program speaks; otherwise the program's.
    void setNavigationLanguage(int languageId);

    QPushButton* backButton() const { return m_back; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* finishButton() const { return m_finish; }
    QPushButton* wizardCancelButton() const { return m_cancel; }

protected:
    virtual bool pageNext(int index) { return true; }
    virtual void pageBeforeShow(int index) {}
    virtual void pageChanged(int index) {}
    virtual bool pageCompleted(int index) const { return true; }
    virtual void wizardCompleted() { done(ModalResult::Ok); }
    virtual void wizardCancel() { done(ModalResult::Cancel); }

private:
    void go(int index);

    QStackedWidget* m_stack = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
    QVector<bool> m_backAllowed;
    int m_current = -1;
    bool m_navigationEnabled = true;
};

} // namespace kolvu::ui
