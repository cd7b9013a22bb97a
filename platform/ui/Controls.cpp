/*
 * Small helpers for building forms by hand: labels and buttons made under an object name, bold
 * fonts, text set only when it differs, tab chains, and a test for text-editing controls.
 */
#include "platform/ui/Controls.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace kolvu::ui {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (bold) {
        setBold(label);
    }
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A default QRect is invalid, so a button made without a geometry is left for a layout to
    // place.
    if (geometry.isValid()) {
        button->setGeometry(geometry);
    }
    return button;
}

void setBold(QWidget* widget, bool bold) {
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) {
        edit->setText(text);
    }
}

void setTabOrder(const QList<QWidget*>& chain) {
    // Each widget is chained to the one before it; a list of fewer than two sets nothing.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    }
}

bool isTextField(const QWidget* widget) {
    // A combo box counts only while it is editable; a fixed list takes no typed text.
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        return box->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace kolvu::ui
