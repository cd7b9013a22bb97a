#pragma once
// The about box of the main window as a component (LMDAboutDlg1): its texts
// are properties that the main window fills and the language file translates.

#include <QObject>
#include <QPointer>
#include <QString>

namespace kolvu {

namespace ui {
class Form;
}

// Settings of the about box; Execute() shows it modally.
class TAboutDlg : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QString customButtonCaption READ customButtonCaption WRITE setCustomButtonCaption)

public:
    explicit TAboutDlg(QObject* owner);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    QString customButtonCaption() const { return m_customButtonCaption; }
    void setCustomButtonCaption(const QString& caption) { m_customButtonCaption = caption; }

    QString AppName;
    QString Description;
    QString Version;
    QString Email;
    QString Url;
    // The custom button is enabled; a click announces customClicked.
    bool CustomAvailable = false;
    // Why the custom button is disabled (its tooltip).
    QString CustomUnavailableHint;

    void Execute();

signals:
    void customClicked();

public:
    // The box while Execute() shows it (tests close it), else nullptr.
    ui::Form* shownBox() const { return m_box; }

private:
    QString m_caption;
    QString m_customButtonCaption;
    QPointer<ui::Form> m_box;
};

} // namespace kolvu
