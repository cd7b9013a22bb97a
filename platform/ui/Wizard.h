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
    int currentIndex() const { return current_; }
    QWidget* currentPage() const { return page(current_); }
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

    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* finishButton() const { return finish_; }
    QPushButton* wizardCancelButton() const { return cancel_; }

protected:
    virtual bool pageNext(int index) { return true; }
    virtual void pageBeforeShow(int index) {}
    virtual void pageChanged(int index) {}
    virtual bool pageCompleted(int index) const { return true; }
    virtual void wizardCompleted() { done(ModalResult::Ok); }
    virtual void wizardCancel() { done(ModalResult::Cancel); }

private:
    void go(int index);

    QStackedWidget* stack_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QVector<bool> backAllowed_;
    int current_ = -1;
    bool navigationEnabled_ = true;
};

} // namespace kolvu::ui
