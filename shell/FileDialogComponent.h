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
    // In the stored filter syntax: "Name|*.ext|Name|*.ext".
    Q_PROPERTY(QString filter READ filter WRITE setFilter)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString defaultExt READ defaultExt WRITE setDefaultExt)

public:
    TFileDialogComponent(const QString& name, FileDialogKind kind, QObject* owner);

    QString filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QString defaultExt() const { return m_defaultExt; }
    void setDefaultExt(const QString& ext) { m_defaultExt = ext; }
    void setOverwritePrompt(bool on) { m_overwritePrompt = on; }
    // The filter entry chosen when the dialog opens, counted from 1; 0 for the first.
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index) { m_filterIndex = index; }

    // The chosen file, remembered for the next call as the preset.
    QString FileName;
    QString InitialDir;

    // Shows the dialog; false when the user cancelled.
    bool Execute();
    // The request Execute() hands to the dialog service.
    FileRequest request() const;

    // "Name|*.a;*.b|Other|*.*" in Qt's form "Name (*.a *.A *.b *.B);;Other (*)": file
    // names differ in case here, so a pattern matches either case.
    static QString qtFilter(const QString& storedFilter);

private:
    FileDialogKind m_kind;
    QString m_filter;
    QString m_title;
    QString m_defaultExt;
    bool m_overwritePrompt = true;
    int m_filterIndex = 0;
};

} // namespace kolvu
