/*
 * Builds a German-texted main window whose controls carry the object names a language file
 * addresses, so tests can apply a translation and read each control back through the public
 * pointers. TfrmFixture derives from TfrmFixtureBase, which gives entries written for an ancestor
 * class a form to reach. TomMain is a bare main window that tests fill by hand. Every control is
 * created in the constructor and owned through Qt's parent chain, so the pointers stay valid for
 * the window's lifetime and need no deleting.
 */
#pragma once
// Forms with the component names the language file addresses, for the translation tests.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kolvu::test {

// A base form class, so that ancestor resources can be tested.
class TfrmFixtureBase : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
};

// A form holding one control of each kind the engine translates, with German texts.
class TfrmFixture : public TfrmFixtureBase {
    Q_OBJECT
public:
    TfrmFixture() {
        setObjectName(QStringLiteral("frmFixture"));
        setWindowTitle(QStringLiteral("Prüfung"));
        // The central widget is the parent of the layout and of every control; add relies on this,
        // since it asks the layout for its parent widget.
        auto* central = new QWidget(this);
        setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);

        button = add<QPushButton>(layout, "Button1", QStringLiteral("Beenden"));
        label = add<QLabel>(layout, "Label1", QStringLiteral("Name"));
        check = add<QCheckBox>(layout, "CheckBox1", QStringLiteral("nur markierte"));

        radios = new QGroupBox(QStringLiteral("Sortierung"), central);
        radios->setObjectName(QStringLiteral("RadioGroup1"));
        auto* radioLayout = new QVBoxLayout(radios);
        // The radio buttons get no object names; only the group box, RadioGroup1, is named, and
        // its two items keep this order.
        for (const QString& text : {QStringLiteral("Titel"), QStringLiteral("Autor")}) {
            radioLayout->addWidget(new QRadioButton(text, radios));
        }
        layout->addWidget(radios);

        // A composed control: a frame whose parts have names of their own.
        composed = new QFrame(central);
        composed->setObjectName(QStringLiteral("MenuButton1"));
        // The inner button has its own name, MainButton, below the frame MenuButton1, so an entry
        // can address one part of a composed control.
        composedPart = new QPushButton(QStringLiteral("Beleg"), composed);
        composedPart->setObjectName(QStringLiteral("MainButton"));
        layout->addWidget(composed);

        combo = new QComboBox(central);
        combo->setObjectName(QStringLiteral("ComboBox1"));
        combo->addItems({QStringLiteral("kein Mailversand"), QStringLiteral("im Vordergrund")});
        layout->addWidget(combo);

        memo = new QPlainTextEdit(QStringLiteral("Zeile 1\nZeile 2\nZeile 3"), central);
        memo->setObjectName(QStringLiteral("Memo1"));
        layout->addWidget(memo);

        pages = new QTabWidget(central);
        pages->setObjectName(QStringLiteral("PageControl1"));
        // Created without a parent; addTab takes it over as the tab's page.
        page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet1"));
        pages->addTab(page, QStringLiteral("Allgemein"));
        layout->addWidget(pages);

        // Zero rows and three columns: only the header captions carry text.
        grid = new QTableWidget(0, 3, central);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->setHorizontalHeaderLabels(
            {QStringLiteral("Titel"), QStringLiteral("Autor"), QStringLiteral("Jahr")});
        layout->addWidget(grid);

        menu = menuBar()->addMenu(QStringLiteral("&Datei"));
        menu->setObjectName(QStringLiteral("Datei1"));
        action = menu->addAction(QStringLiteral("&Autoren"));
        action->setObjectName(QStringLiteral("Autoren1"));

        // No parent here; the status bar takes the label over when it is added.
        panel = new QLabel(QStringLiteral("Bereit"));
        statusBar()->setObjectName(QStringLiteral("StatusBar1"));
        statusBar()->addWidget(panel);

        // Another window the form owns: it counts itself, not its contents.
        dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("Dialog1"));
        dialog->setWindowTitle(QStringLiteral("Frage"));
        // Button2 lives inside the dialog, not under the main window's central widget.
        dialogButton = new QPushButton(QStringLiteral("Innen"), dialog);
        dialogButton->setObjectName(QStringLiteral("Button2"));
    }

    QPushButton* button;
    QLabel* label;
    QCheckBox* check;
    QGroupBox* radios;
    QFrame* composed;
    QPushButton* composedPart;
    QComboBox* combo;
    QPlainTextEdit* memo;
    QTabWidget* pages;
    QWidget* page;
    QTableWidget* grid;
    QMenu* menu;
    QAction* action;
    QLabel* panel;
    QDialog* dialog;
    QPushButton* dialogButton;

private:
    // Creates a T from its text and the layout's parent widget, names it and appends it to the
    // layout; T needs a (QString, QWidget*) constructor, and the layout must already be set on a
    // widget.
    template <typename T> T* add(QVBoxLayout* layout, const char* name, const QString& text) {
        auto* widget = new T(text, layout->parentWidget());
        widget->setObjectName(QString::fromLatin1(name));
        layout->addWidget(widget);
        return widget;
    }
};

// The main window's class name, for the shipped English file.
class TomMain : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
};

} // namespace kolvu::test
