#pragma once
// The frame of Orvane's small dialogs of a fixed size: their OK and Cancel
// buttons and what Esc, Enter and the title bar's close box do, in one
// place. Each dialog states its keys; its widgets are laid out by Qt
// layouts in the dialog itself.

#include <QDialog>

#include <initializer_list>
#include <variant>

class QHBoxLayout;
class QLayout;

namespace orvane {

class FixedDialog : public QDialog {
    Q_OBJECT
public:
    struct Keys {
        // Esc cancels, as Cancel does; otherwise Esc does nothing.
        bool escapeCancels = true;
        // The title bar has a close box, which cancels; otherwise it has
        // none and the window refuses to close: only its buttons end it.
        bool closeBox = true;
        // Enter on a focused Cancel button presses it; otherwise Enter
        // always presses the OK button.
        bool enterPressesFocusedCancel = true;
    };

    FixedDialog(Keys keys, QWidget* parent);

protected:
    // The dialog's OK and Cancel buttons, side by side: OK the default one
    // (Enter presses it) and accepting, Cancel rejecting.
    struct ButtonRow {
        QString okText;
        QString okName; // object names, by which tests find them
        QString cancelName;
        QSize buttonSize;
        int spacing = 0;                         // between the two
        Qt::Alignment alignment = Qt::AlignLeft; // left, centred or right in the row
    };
    QHBoxLayout* newButtonRow(const ButtonRow& row);

    // Lays the dialog out as one column within `margins`: widgets and rows
    // (layouts) from the top, a number being the gap in pixels before the
    // next; the height left over stays below.
    using ColumnItem = std::variant<QWidget*, QLayout*, int>;
    void layOutColumn(const QMargins& margins, std::initializer_list<ColumnItem> items);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Keys m_keys;
};

} // namespace orvane
