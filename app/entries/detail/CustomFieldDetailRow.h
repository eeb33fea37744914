#pragma once

#include "app/core/model/CustomField.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace lockmere {

class IconActionButton;

// One custom field on the detail screen: type icon, label with type badge, the value (hidden
// values as at most 20 bullets, links in brand green), an open button for visible link fields
// and a copy button without a copied mark of its own.
class CustomFieldDetailRow : public QFrame {
    Q_OBJECT
public:
    CustomFieldDetailRow(const CustomField& field, std::function<void()> onCopy, std::function<void()> onOpen,
                         QWidget* parent = nullptr);

    QString shownValue() const;
    QString badgeText() const;
    IconActionButton* openButton() const { return open_; }
    IconActionButton* copyButton() const { return copy_; }

private:
    QLabel* badge_;
    QLabel* value_ = nullptr;
    class ElidedLabel* elided_ = nullptr;
    IconActionButton* open_ = nullptr;
    IconActionButton* copy_;
};

}  // namespace lockmere
