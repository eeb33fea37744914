#pragma once

#include <QWidget>

#include <functional>

namespace lockmere {

class ElidedLabel;
class IconActionButton;

// A caption over a bordered box with an icon, the value and a copy button. While the detail
// screen's copied label equals this row's label the button shows a check mark, reads
// "Kopiert" and cannot be pressed.
class CopyableFieldRow : public QWidget {
    Q_OBJECT
public:
    CopyableFieldRow(const QString& label, const QString& value, char16_t icon, std::function<void()> onCopy,
                     QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    QString value() const;
    void setCopied(bool copied);
    bool isCopied() const { return copied_; }
    IconActionButton* copyButton() const { return copy_; }

private:
    QString label_;
    ElidedLabel* value_;
    IconActionButton* copy_;
    bool copied_ = false;
};

}  // namespace lockmere
