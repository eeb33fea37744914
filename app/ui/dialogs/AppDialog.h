#pragma once

#include <QDialog>
#include <QPointer>

#include <qcorotask.h>

class QLabel;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace lockmere {

// Opens `dialog` with QDialog::open() (window-modal, never exec()) and waits until it
// finishes; the dialog's result code, or QDialog::Rejected when it was destroyed first.
// The dialog is not deleted here; give it Qt::WA_DeleteOnClose or delete it afterwards.
QCoro::Task<int> openDialog(QDialog* dialog);

// The program's dialog: a surface card (16 px radius, 1 px outline) with a 20 px semi-bold
// title, a body and action buttons at the bottom right, centred over its parent window, which
// is dimmed while the dialog is up. Escape rejects it.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    enum class ActionStyle { text, filled, destructive, destructiveText };

    AppDialog(QWidget* parent, const QString& title);
    ~AppDialog() override;

    void setMessage(const QString& text);
    void setBody(QWidget* body);
    QVBoxLayout* bodyLayout() const { return body_; }
    // A button that closes the dialog with `result`.
    QPushButton* addAction(const QString& text, int result, ActionStyle style = ActionStyle::text);
    // A button of the dialog's own making in the action row; it does not close the dialog.
    void addActionButton(QPushButton* button);
    QLabel* titleLabel() const { return title_; }

    static constexpr int kMaxWidth = 400;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverParent();

    QLabel* title_;
    QVBoxLayout* body_;
    QHBoxLayout* actions_;
    QPointer<QWidget> scrim_;
};

}  // namespace lockmere
