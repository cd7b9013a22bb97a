/*
 * Builds and shows the about box each time Execute() runs: a modal form is assembled from the
 * component's text properties, shown, and destroyed when Execute() returns. The only state that
 * outlives the form is m_box, which points at it only while showModal() runs. A receiver of
 * customClicked is therefore called while the box is still open and can show another window above
 * it.
 */
#include "shell/TAboutDlg.h"

#include "platform/sys/Shell.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/UiTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kolvu {

TAboutDlg::TAboutDlg(QObject* owner)
    : QObject(owner), m_caption(QString::fromUtf8("Über Kolvu")),
      m_customButtonCaption(QStringLiteral("Systeminfo")) {
    setObjectName(QStringLiteral("LMDAboutDlg1"));
    AppName = QStringLiteral("Marbo Kolvu");
}

void TAboutDlg::Execute() {
    // The form lives on the stack and is parented to the active window, so it is gone as soon as
    // Execute() returns; no pointer to it may be kept.
    ui::Form box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(m_caption);
    box.setWindowFlag(Qt::Dialog);
    auto* layout = new QVBoxLayout(&box);

    QLabel* name = ui::makeLabel(&box, QStringLiteral("lblAppName"), AppName, true);
    QFont big = name->font();
    // A 10-point font becomes 15 points.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    name->setFont(big);
    layout->addWidget(name);

    QLabel* description = ui::makeLabel(&box, QStringLiteral("lblDescription"), ui::plainLines(Description));
    description->setWordWrap(true);
    layout->addWidget(description);
    QLabel* version = ui::makeLabel(&box, QStringLiteral("lblVersion"), ui::plainLines(Version));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);
    // The addresses open the mail program and the browser, as the Info menu's entries do.
    struct Link {
        const char* objectName;
        QString text;
        QString target;
    };
    // A link label is built only when its text is set. Target and text are HTML-escaped before
    // they go into the anchor, so characters such as "&" or "<" cannot break the rich text. The
    // mail target is the address with "mailto:" in front; the web address is its own target.
    for (const Link& link :
         {Link{"lblEmail", Email, QStringLiteral("mailto:") + Email}, Link{"lblUrl", Url, Url}}) {
        if (link.text.isEmpty()) {
            continue;
        }
        QLabel* label = ui::makeLabel(&box, QString::fromLatin1(link.objectName), QString());
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(link.target.toHtmlEscaped(), link.text.toHtmlEscaped()));
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        QObject::connect(label, &QLabel::linkActivated, &box,
                         [](const QString& target) { sys::shell().open(target); });
        layout->addWidget(label);
    }

    auto* buttons = new QHBoxLayout;
    QPushButton* custom = ui::makeButton(&box, QStringLiteral("btnCustom"), m_customButtonCaption);
    custom->setEnabled(CustomAvailable);
    if (!CustomAvailable) {
        custom->setToolTip(CustomUnavailableHint);
    }
    QObject::connect(custom, &QPushButton::clicked, this, &TAboutDlg::customClicked);
    QPushButton* ok = ui::makeButton(&box, QStringLiteral("btnOk"), ui::buttonText(Ok));
    // OK is the default button, the cancel button and the only button with a result, so every way
    // out of the box ends with Ok.
    box.setButtonResult(ok, ui::ModalResult::Ok);
    box.setDefaultButton(ok);
    box.setCancelButton(ok);
    buttons->addWidget(custom);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    box.setMinimumWidth(460);
    box.adjustSize();
    box.centreOnDesktop();
    // m_box is set just before the modal loop and cleared right after it, before the stack form is
    // destroyed at the closing brace, so shownBox() never hands out a destroyed form.
    m_box = &box;
    box.showModal();
    m_box = nullptr;
}

} // namespace kolvu
