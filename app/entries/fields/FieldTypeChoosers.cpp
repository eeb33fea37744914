/*
 * Lets the user pick the type of a custom field, either in a dialog that marks the current type or
 * in a bottom sheet that describes every type. Both build one TypeOption per entry of
 * allFieldTypes() and wait in a coroutine for the answer, so the caller gets a type or nothing.
 * The dialog passes the choice through a shared optional, the sheet through its integer result.
 * FieldTypeChip shows a type in a row. Labels, icons and descriptions come from fieldTypeInfo, so
 * a new type needs no change here.
 */
#include "app/entries/fields/FieldTypeChoosers.h"

#include "app/entries/fields/FieldTypeInfo.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/SheetHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kChooserChipHeight = 32;
constexpr int kChooserIcon = 16;
constexpr int kChooserPad = 8;

// A clickable row of the type lists: icon, label (and a description below it), optional check.
class TypeOption : public QAbstractButton {
public:
    TypeOption(FieldType type, bool current, bool withDescription, QWidget* parent)
        : QAbstractButton(parent), type_(type), current_(current), description_(withDescription) {
        setCursor(Qt::PointingHandCursor);
        setText(fieldTypeInfo(type).label);
        setAccessibleName(fieldTypeInfo(type).label);
        // The same heights as in sizeHint(): with the fixed vertical policy the two must agree, 60
        // for two lines of text and 44 for one.
        setMinimumHeight(description_ ? 60 : 44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    FieldType type() const { return type_; }
    QSize sizeHint() const override { return {260, description_ ? 60 : 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = ThemeColors::of(this);
        const FieldTypeInfo& info = fieldTypeInfo(type_);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
            p.fillPath(path, withOpacity(c.onSurface, 0.06));
        }
        // With descriptions each icon takes the accent colour; in the plain list just the current
        // type's icon does, so that it stands out.
        const bool accentIcon = description_ || current_;
        p.setFont(AppFonts::icon(22));
        p.setPen(accentIcon ? c.primary : withOpacity(c.onSurface, 0.7));
        const QRect iconRect(12, 0, 28, height());
        p.drawText(iconRect, Qt::AlignCenter, QString(QChar(info.icon)));
        const int left = 52;
        // Keeps 52 pixels free on the left for the icon and 44 on the right for the check. At a
        // width of 260 the text runs from 52 to 216 and the check's box starts at 220.
        QRect textRect(left, 0, width() - left - 44, height());
        p.setPen(current_ ? c.primary : c.onSurface);
        p.setFont(AppFonts::text(15, current_ ? QFont::DemiBold : QFont::Normal));
        if (description_) {
            // The two lines meet around the middle: at a height of 60 the label sits at the bottom
            // of 10 to 30 and the description starts at 32.
            p.drawText(textRect.adjusted(0, 10, 0, -height() / 2), Qt::AlignLeft | Qt::AlignBottom, info.label);
            p.setPen(c.secondaryText);
            p.setFont(AppFonts::text(12));
            p.drawText(textRect.adjusted(0, height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, info.description);
        } else {
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, info.label);
        }
        if (current_) {
            p.setFont(AppFonts::icon(20));
            p.setPen(c.primary);
            p.drawText(QRect(width() - 40, 0, 28, height()), Qt::AlignCenter, QString(QChar(icons::check)));
        }
    }
    void enterEvent(QEnterEvent* event) override {
        // The hover tint depends on underMouse(), so entering and leaving each ask for a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    FieldType type_;
    bool current_;
    bool description_;
};

}  // namespace

FieldTypeChip::FieldTypeChip(FieldType type, QWidget* parent) : QAbstractButton(parent), type_(type) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setType(type);
}

// Sets the text that sizeHint() measures, so the layout must be told of the new width as well as
// the chip repainted.
void FieldTypeChip::setType(FieldType type) {
    type_ = type;
    setText(fieldTypeInfo(type).label);
    setAccessibleName(fieldTypeInfo(type).label);
    updateGeometry();
    update();
}

QSize FieldTypeChip::sizeHint() const {
    const int label = QFontMetrics(AppFonts::text(13, QFont::DemiBold)).horizontalAdvance(text());
    // Mirrors the steps of paintEvent: padding 8, icon 16, gap 4, label, gap 2, arrow 16, padding
    // 4. A label 40 pixels wide gives 90. Change both together, or the arrow is cut off or the
    // chip has a gap.
    return {kChooserPad + kChooserIcon + 4 + label + 2 + kChooserIcon + kChooserPad / 2, kChooserChipHeight};
}

void FieldTypeChip::paintEvent(QPaintEvent*) {
    const ThemeColors& c = ThemeColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, withOpacity(c.primary, underMouse() ? 0.18 : 0.10));
    int x = kChooserPad;
    p.setPen(c.primary);
    p.setFont(AppFonts::icon(kChooserIcon));
    p.drawText(QRect(x, 0, kChooserIcon, height()), Qt::AlignCenter, QString(QChar(fieldTypeInfo(type_).icon)));
    x += kChooserIcon + 4;
    const QFont font = AppFonts::text(13, QFont::DemiBold);
    p.setFont(font);
    const int label = QFontMetrics(font).horizontalAdvance(text());
    p.drawText(QRect(x, 0, label + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += label + 2;
    p.setFont(AppFonts::icon(kChooserIcon));
    p.drawText(QRect(x, 0, kChooserIcon, height()), Qt::AlignCenter, QString(QChar(icons::arrowDropDown)));
}

QCoro::Task<std::optional<FieldType>> chooseFieldType(QWidget* context, FieldType current) {
    // Guarded, because the dialog can be destroyed while the coroutine waits for it.
    QPointer<AppDialog> dialog = new AppDialog(context, QStringLiteral("Feldtyp ändern"));
    dialog->setObjectName(QStringLiteral("fieldTypeDialog"));
    // Shared by the click handlers and the coroutine, so it lives as long as either still needs
    // it.
    auto chosen = std::make_shared<std::optional<FieldType>>();
    auto* list = new QWidget(dialog);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (FieldType type : allFieldTypes()) {
        auto* option = new TypeOption(type, type == current, false, list);
        // The choice is stored before accept(), since accepting ends the wait below and the result
        // is read then.
        QObject::connect(option, &QAbstractButton::clicked, dialog, [d = dialog.data(), chosen, type] {
            *chosen = type;
            d->accept();
        });
        column->addWidget(option);
    }
    dialog->setBody(list);
    const int answer = co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    // Cancelling yields nothing, even if a choice was stored.
    co_return answer == QDialog::Accepted ? *chosen : std::nullopt;
}

QCoro::Task<std::optional<FieldType>> chooseNewFieldType(QWidget* context) {
    auto* divider = new QFrame;
    divider->setProperty("divider", true);
    QList<QWidget*> rows{divider};
    for (FieldType type : allFieldTypes()) {
        auto* option = new TypeOption(type, false, true, nullptr);
        // The option is also the connection's context, so the handler goes away with it. The type
        // travels as an int in the sheet's result.
        QObject::connect(option, &QAbstractButton::clicked, option,
                         [option, type] { BottomSheet::closeFrom(option, static_cast<int>(type)); });
        rows.append(option);
    }
    auto* content = new SheetHeader(QStringLiteral("Feldtyp wählen"), rows);
    content->setObjectName(QStringLiteral("newFieldTypeSheet"));
    const QVariant result = co_await showBottomSheet(context, content);
    // Must come before toInt(), which turns an invalid variant into 0 and would pass a dismissed
    // sheet off as the type with value 0.
    if (!result.isValid())
        co_return std::nullopt;
    co_return static_cast<FieldType>(result.toInt());
}

}  // namespace lockmere
