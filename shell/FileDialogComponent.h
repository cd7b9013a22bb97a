#pragma once
// A file dialog as a component of a form: its settings carry the component name
// (SaveDialog1, OpenDialog1), so that the language file can translate its
// filter, and it asks through the dialog service.

#include "platform/core/DialogService.h"

#include <QObject>
#include <QString>

namespace kolvu {

// The settings of one file dialog; execute() shows it through kolvu::dialogs().
class TFileDialogComponent : public QObject {
    Q_OBJECT
    // In the original's syntax: "Name|*.ext|Name|*.ext".
    Q_PROPERTY(QString filter READ filter WRITE setFilter)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString defaultExt READ defaultExt WRITE setDefaultExt)

public:
    TFileDialogComponent(const QString& name, FileDialogKind kind, QObject* owner);

    QString filter() const { return filter_; }
    void setFilter(const QString& filter) { filter_ = filter; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString defaultExt() const { return defaultExt_; }
    void setDefaultExt(const QString& ext) { defaultExt_ = ext; }
    void setOverwritePrompt(bool on) { overwritePrompt_ = on; }

    // The chosen file, remembered for the next call as the preset.
    QString FileName;
    QString InitialDir;

    // Shows the dialog; false when the user cancelled.
    bool Execute();
    // The request Execute() hands to the dialog service.
    FileRequest request() const;

    // "Name|*.a;*.b|Other|*.*" in Qt's form "Name (*.a *.b);;Other (*)".
    static QString qtFilter(const QString& originalFilter);

private:
    FileDialogKind kind_;
    QString filter_;
    QString title_;
    QString defaultExt_;
    bool overwritePrompt_ = true;
};

} // namespace kolvu
