#pragma once
// An entry field for codes that a barcode scanner types.

#include <QLineEdit>

namespace kolvu::ui {

// A line edit that reports each entry once through scanned(): when Enter is
// pressed or when the focus moves on to another control of the window. An
// entry is open from the start and starts again when the field is entered or
// its text is edited. While a handler of scanned() runs (and opens boxes or
// pickers, or moves the focus), nothing is reported again; coming back to the
// field from such a box, or from another window, starts no new entry, so
// leaving it afterwards reports nothing until the text is edited.
class ScanEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ScanEdit(QWidget* parent = nullptr);

    // Reports the current text now if an entry is open (the handler runs at once).
    void finishEntry();
    bool isHandling() const { return m_handling; }
    bool entryOpen() const { return m_armed; }

signals:
    void scanned(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_armed = true; // an entry is open until it has been reported
    bool m_handling = false;
};

} // namespace kolvu::ui
