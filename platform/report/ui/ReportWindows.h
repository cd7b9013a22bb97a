#pragma once
// The report engine's windows and the printer: the preview (zoom, pages,
// page setup, print, "PDF speichern"), the template editor ("Prüfen",
// "Vorschau", "Speichern") and printing on the default printer.

#include "platform/report/PageModel.h"
#include "platform/report/ReportData.h"
#include "platform/report/Template.h"

#include <QDialog>
#include <QPageLayout>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QListWidget;

namespace kolvu::report {

// Lays the report out again on other paper (after "Seite einrichten").
using Relayout = std::function<PageModel(const QPageLayout& layout)>;

// Prints the pages on the printer as it is set up (page size from the model).
bool printPages(const PageModel& model, QPrinter& printer, QString* error = nullptr);
// Prints on the system's default printer. False with a German message when
// there is none or the job could not be sent.
bool printOnDefaultPrinter(const PageModel& model, const QString& jobName, QString* error = nullptr);

class PageView;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(PageModel model, Relayout relayout, const QString& title, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    const PageModel& model() const { return m_model; }
    int currentPage() const; // 0-based
    void showPage(int page);
    // Zoom in percent of the page's real size; 0 fits the width, -1 the whole page.
    void setZoom(int percent);
    double scale() const; // device pixels per mm shown
    // The toolbar's actions (tests call them).
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void pageSetup();
    void print();
    bool savePdf(); // asks for the file through the dialog service

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateView();
    PageModel m_model;
    Relayout m_relayout;
    QString m_title;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoomBox = nullptr;
    int m_zoom = 0;
};

// What the editor works on.
struct EditorInput {
    QString title;         // the template's file name
    QString savePath;      // where "Speichern" writes
    QString text;          // the XML (a skeleton for a new template)
    QStringList columns;   // the report's columns
    QStringList variables; // the variables the caller sets
    ReportData data;       // for "Vorschau"
    QVariantMap variableValues;
};

class TemplateEditor : public QDialog {
    Q_OBJECT
public:
    explicit TemplateEditor(EditorInput input, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_edit; }
    // "Prüfen": parses and checks against the columns; the findings are shown
    // in the status line and the cursor goes to an error's place. True when none.
    bool check();
    // "Vorschau" on the report's current rows; false when the template does not parse.
    bool preview();
    // "Speichern": written beside and renamed; asks before saving a template with errors.
    bool save();
    const QString& statusText() const { return m_status; }
    bool saved() const { return m_saved; }
    void setVisible(bool visible) override;

protected:
    void reject() override;

private:
    void setStatus(const QString& text);
    void insertName(const QString& name);
    EditorInput m_input;
    QPlainTextEdit* m_edit = nullptr;
    QListWidget* m_names = nullptr;
    QLabel* m_statusLabel = nullptr;
    QString m_status;
    bool m_saved = false;
};

} // namespace kolvu::report
