#pragma once
// FileNameEdit: a file name typed or chosen with a browse button.

#include "platform/core/DialogService.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kolvu::ui {

// A line edit and a "…" button that asks through the dialog service. The dialog opens in the folder of the
// name shown when that folder exists, else in initialFolder() when it exists, else in the home folder.
class FileNameEdit : public QWidget {
    Q_OBJECT

public:
    explicit FileNameEdit(FileDialogKind kind, QWidget* parent = nullptr);

    // The component's name; its parts are "<name>Edit" and "<name>Button".
    void setComponentName(const QString& name);

    QString fileName() const;
    void setFileName(const QString& fileName);

    // The dialog's title, filter (Qt's form "Name (*.a *.b);;Other (*)") and default extension.
    void setDialogCaption(const QString& caption) { m_caption = caption; }
    void setFilter(const QString& filter) { m_filter = filter; }
    void setDefaultSuffix(const QString& suffix) { m_suffix = suffix; }
    void setInitialFolder(const QString& folder) { m_initialFolder = folder; }
    QString initialFolder() const { return m_initialFolder; }
    // The request browse() hands to the dialog service.
    FileRequest request() const;

    QLineEdit* edit() const { return m_edit; }
    QToolButton* button() const { return m_button; }

    // Shows the dialog; a chosen file replaces the name. False when cancelled.
    bool browse();

signals:
    // The name was typed or chosen.
    void fileNameChanged(const QString& fileName);

private:
    FileDialogKind m_kind;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
    QString m_caption;
    QString m_filter;
    QString m_suffix;
    QString m_initialFolder;
};

} // namespace kolvu::ui
