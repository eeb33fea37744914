/*
 * Runs the password generator page: it builds the controls, keeps them in step with the settings
 * and shows a fresh password after a change. changeConfig writes to the vault's stored settings,
 * or to ownConfig_ when there are none, and then asks for a new password. That request fades the
 * preview out, reads the settings and fades the result in; fading_ and regenerateAfterFade_ decide
 * whether a request made meanwhile is covered already or has to wait. Copying and clearing run as
 * detached coroutines, which check after waiting that the tab still exists.
 */
#include "app/entries/generator/GeneratorTab.h"

#include "app/core/async/Detached.h"
#include "app/core/crypto/Wipe.h"
#include "app/entries/EntryFailureText.h"
#include "app/entries/generator/GeneratorHistory.h"
#include "app/entries/generator/GeneratorHistoryView.h"
#include "app/entries/generator/PasswordGenerator.h"
#include "app/entries/otp/CurrentVaultSource.h"
#include "app/platform/Environment.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/AwaitSignal.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/strength/PasswordStrength.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageColumn.h"
#include "app/ui/widgets/ScrollFriendlySlider.h"
#include "app/ui/widgets/ToggleSwitch.h"
#include "app/ui/widgets/WrapAnywhereLabel.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace lockmere {

namespace {

constexpr char16_t kBlock = 0xe14b;

// Ties a switch's label to its flag through a pointer to member, so loops can read and write the
// flags by index. The row's index is also the index in switches_.
struct ClassRow {
    const char* label;
    bool GeneratorConfig::*flag;
};
const std::array<ClassRow, 4> kClassRows{{
    {"Großbuchstaben (A-Z)", &GeneratorConfig::uppercase},
    {"Kleinbuchstaben (a-z)", &GeneratorConfig::lowercase},
    {"Ziffern (0-9)", &GeneratorConfig::digits},
    {"Sonderzeichen (!@#$%...)", &GeneratorConfig::symbols},
}};

// The preview's card: the surface with a faint accent border.
class PreviewCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, ThemeColors::of(this).surface);
        painter.setPen(QPen(withOpacity(ThemeColors::of(this).primary, 0.3), 1));
        painter.drawPath(path);
    }
};

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppFonts::text(16, QFont::DemiBold));
    return label;
}

// Two glyphs blended: `from` fading out while `to` fades in (t from 0 to 1).
QIcon blendedGlyphs(char16_t from, char16_t to, double t, const QColor& color) {
    // Draws in a 20 by 20 coordinate space on 40 by 40 real pixels, so the icon stays sharp on
    // high-density screens.
    constexpr int kSize = 20;
    const qreal ratio = 2;
    QPixmap pixmap(QSize(kSize, kSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The opacities add up to 1: at t = 0.25 the old glyph is drawn at 0.75 and the new one at
    // 0.25.
    painter.setOpacity(1 - t);
    painter.drawPixmap(0, 0, glyphIcon(from, color).pixmap(kSize, kSize));
    painter.setOpacity(t);
    painter.drawPixmap(0, 0, glyphIcon(to, color).pixmap(kSize, kSize));
    painter.end();
    return QIcon(pixmap);
}

// Zero or less means no override; setUpFade then uses kFadeMs.
int fadeMsOverride() { return Environment::current().part<GeneratorTab::Fade>().ms; }

// A symmetric curve, slow at both ends, so the fade looks alike whether it runs forwards or
// backwards.
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

GeneratorTab::GeneratorTab(CurrentVaultSource& vault, QWidget* parent, Timers& timers)
    : Page(QStringLiteral("Passwort-Generator"), parent),
      vault_(&vault),
      fade_(new QVariantAnimation(this)),
      copiedTimer_(timers.create([this] { setCopied(false); })) {
    setBackVisible(false);
    // The settings of the vault current now; without vault data a config of its own.
    if (vault.data()) {
        // The id is taken once here, and storedSettings() asks by it, so the tab keeps to this
        // vault's settings even if another one becomes current.
        vaultId_ = vault.currentVaultId();
        if (const GeneratorConfig* stored = storedSettings())
            ownConfig_ = *stored;
    }

    setUpFade();
    const PageColumn column = PageColumn::create(QMargins(16, 16, 16, 16), 0, this);
    QWidget* content = column.content;
    QVBoxLayout* layout = column.layout;
    // The sections are added in the order in which they appear on the page, from top to bottom.
    buildPreviewSection(layout, content);
    buildLengthSection(layout, content);
    buildClassSection(layout, content);
    buildExcludeSection(layout, content);
    buildButtonsSection(layout, content);
    buildHistorySection(layout, content);
    layout->addStretch(1);

    setBody(column.scroll);

    // From here on the controls exist. They are filled before the first password is requested, and
    // the empty preview shows "..." until the first fade-out ends.
    applyThemeColors();
    showConfig(config());
    setCopied(false);
    setPreview(QString());
    followVault();
    connect(&vault, &CurrentVaultSource::changed, this, &GeneratorTab::followVault);
    regeneratePassword();
}

void GeneratorTab::setUpFade() {
    fade_->setDuration(fadeMsOverride() > 0 ? fadeMsOverride() : kFadeMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setEasingCurve(easeInOut());
    // `finished` comes at the end of both directions; a waiting request is served just after the
    // backward run, the fade-in. By then fade_ has stopped, so regeneratePassword() does not put
    // the request off again. The flag is cleared first so that a later request can set it anew.
    connect(fade_, &QAbstractAnimation::finished, this, [this] {
        if (fade_->direction() == QAbstractAnimation::Backward && regenerateAfterFade_) {
            regenerateAfterFade_ = false;
            regeneratePassword();
        }
    });
}

void GeneratorTab::buildPreviewSection(QVBoxLayout* layout, QWidget* content) {
    auto* card = new PreviewCard(content);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 16);
    cardLayout->setSpacing(0);
    // Wraps between any two characters: a long password must not widen the page.
    previewLabel_ = new WrapAnywhereLabel(card);
    QFont mono = AppFonts::text(20, QFont::DemiBold);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    previewLabel_->setFont(mono);
    previewLabel_->setProperty("role", QStringLiteral("accent"));
    auto* opacity = new QGraphicsOpacityEffect(previewLabel_);
    opacity->setOpacity(1.0);
    previewLabel_->setGraphicsEffect(opacity);
    // The label's opacity is the inverse of the animation's value: running from 0 to 1 fades the
    // text out, running back fades it in.
    connect(fade_, &QVariantAnimation::valueChanged, opacity,
            [opacity](const QVariant& value) { opacity->setOpacity(1.0 - value.toDouble()); });
    cardLayout->addWidget(previewLabel_);
    cardLayout->addSpacing(16);
    meter_ = new PasswordStrengthMeter(0, true, card);
    meter_->setObjectName(QStringLiteral("generatorMeter"));
    cardLayout->addWidget(meter_);
    cardLayout->addSpacing(12);
    characters_ = new QLabel(card);
    characters_->setProperty("role", QStringLiteral("muted"));
    characters_->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(characters_);
    layout->addWidget(card);
    layout->addSpacing(24);
}

void GeneratorTab::buildLengthSection(QVBoxLayout* layout, QWidget* content) {
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(heading(QStringLiteral("Länge"), content), 1);
    lengthBadge_ = new QLabel(content);
    lengthBadge_->setProperty("role", QStringLiteral("accent"));
    lengthBadge_->setFont(AppFonts::text(14, QFont::DemiBold));
    lengthBadge_->setAlignment(Qt::AlignCenter);
    lengthBadge_->setMinimumWidth(44);
    lengthBadge_->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 4px 10px;")
                                    .arg(cssColor(withOpacity(ThemeColors::of(this).primary, 0.15))));
    lengthRow->addWidget(lengthBadge_);
    layout->addLayout(lengthRow);
    layout->addSpacing(8);
    slider_ = new ScrollFriendlySlider(Qt::Horizontal, content);
    slider_->setObjectName(QStringLiteral("generatorLength"));
    // The same bounds as in showConfig and in the two labels below the slider.
    slider_->setRange(4, 128);
    slider_->setSingleStep(1);
    // Page-wise moves also change the length by one character, not by QSlider's default of ten.
    slider_->setPageStep(1);
    slider_->setAccessibleName(QStringLiteral("Länge"));
    layout->addWidget(slider_);
    auto* ends = new QHBoxLayout;
    auto* minLabel = new QLabel(QStringLiteral("4"), content);
    auto* maxLabel = new QLabel(QStringLiteral("128"), content);
    for (QLabel* end : {minLabel, maxLabel}) {
        end->setProperty("role", QStringLiteral("muted"));
        end->setFont(AppFonts::text(12));
    }
    ends->addWidget(minLabel);
    ends->addStretch(1);
    ends->addWidget(maxLabel);
    layout->addLayout(ends);
    // changeConfig ends in showConfig, which writes to the slider with its signals blocked, so
    // this does not loop.
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { changeConfig([value](GeneratorConfig& config) { config.length = value; }); });
    // The value follows the handle while it is dragged.
    connect(slider_, &QSlider::sliderMoved, this, &GeneratorTab::showLengthTip);
    layout->addSpacing(20);
}

// Asks the style where the handle would be for `value` and puts the tooltip 28 pixels above its
// top, centred on it. The option is filled by hand because QSlider::initStyleOption is protected.
void GeneratorTab::showLengthTip(int value) {
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.sliderPosition = value;
    option.orientation = Qt::Horizontal;
    const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
    QToolTip::showText(slider_->mapToGlobal(QPoint(handle.center().x(), handle.top() - 28)), QString::number(value),
                       slider_);
}

void GeneratorTab::buildClassSection(QVBoxLayout* layout, QWidget* content) {
    layout->addWidget(heading(QStringLiteral("Zeichentypen"), content));
    layout->addSpacing(4);
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        // The table's labels are UTF-8 bytes and contain "ß", hence the explicit conversion.
        auto* label = new QLabel(QString::fromUtf8(kClassRows[i].label), content);
        row->addWidget(label, 1);
        switches_[i] = new ToggleSwitch(content);
        switches_[i]->setObjectName(QStringLiteral("generatorClass%1").arg(i));
        switches_[i]->setAccessibleName(label->text());
        row->addWidget(switches_[i]);
        layout->addLayout(row);
        // `i` is captured by value; it selects both the switch and its row in kClassRows.
        connect(switches_[i], &ToggleSwitch::toggled, this, [this, i](bool on) { onClassToggled(i, on); });
    }
    layout->addSpacing(16);
}

void GeneratorTab::buildExcludeSection(QVBoxLayout* layout, QWidget* content) {
    auto* excludeLabel = new QLabel(QStringLiteral("Zeichen ausschließen"), content);
    excludeLabel->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(excludeLabel);
    layout->addSpacing(6);
    exclude_ = new QLineEdit(content);
    exclude_->setObjectName(QStringLiteral("generatorExclude"));
    exclude_->setPlaceholderText(QStringLiteral("z.B. 0OlI1"));
    exclude_->setAccessibleName(QStringLiteral("Zeichen ausschließen"));
    // Added without an icon; applyThemeColors supplies it in the current colour.
    excludeIcon_ = exclude_->addAction(QIcon(), QLineEdit::LeadingPosition);
    layout->addWidget(exclude_);
    // textEdited reports typing but not setText(), so showConfig can fill the field without
    // starting another change.
    connect(exclude_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Capturing the text by reference is enough, as changeConfig calls the function before it
        // returns. An empty field is stored as no value, which showConfig reads back as an empty
        // text.
        changeConfig([&text](GeneratorConfig& config) {
            config.excludeChars = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        });
    });
    layout->addSpacing(20);
}

void GeneratorTab::buildButtonsSection(QVBoxLayout* layout, QWidget* content) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    regenerate_ = new QPushButton(QStringLiteral("Neu generieren"), content);
    regenerate_->setObjectName(QStringLiteral("generatorRegenerate"));
    regenerate_->setProperty("variant", QStringLiteral("outlined"));
    connect(regenerate_, &QPushButton::clicked, this, [this] { regeneratePassword(); });
    buttons->addWidget(regenerate_, 1);
    copy_ = new QPushButton(content);
    copy_->setObjectName(QStringLiteral("generatorCopy"));
    connect(copy_, &QPushButton::clicked, this,
            [this] { runDetached(copyGeneratedPassword(), QStringLiteral("GeneratorTab: copy")); });
    buttons->addWidget(copy_, 1);
    layout->addLayout(buttons);
    // Must be created after the slider, the exclude icon and both buttons: applyThemeColors takes
    // a non-null copyIconFade_ as the sign that it can use them.
    copyIconFade_ = new QVariantAnimation(this);
    copyIconFade_->setDuration(200);
    copyIconFade_->setStartValue(0.0);
    copyIconFade_->setEndValue(1.0);
    connect(copyIconFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const ThemeColors& colors = ThemeColors::of(this);
        // setCopied changes copied_ before it starts the animation, so copied_ already names the
        // state being faded to.
        const char16_t from = copied_ ? icons::contentCopy : icons::check;
        const char16_t to = copied_ ? icons::check : icons::contentCopy;
        copy_->setIcon(blendedGlyphs(from, to, value.toDouble(), copied_ ? colors.hint : colors.onPrimary));
    });
}

void GeneratorTab::buildHistorySection(QVBoxLayout* layout, QWidget* content) {
    historySection_ = new QWidget(content);
    auto* historyLayout = new QVBoxLayout(historySection_);
    // The gap above the history belongs to the section's own layout, so it disappears when
    // followVault hides the section.
    historyLayout->setContentsMargins(0, 32, 0, 0);
    history_ = new GeneratorHistoryView(
        [this](const QString& password) {
            runDetached(copyHistoryPassword(password), QStringLiteral("GeneratorTab: copy history"));
        },
        [this] { runDetached(confirmClearGeneratorHistory(), QStringLiteral("GeneratorTab: clear history")); },
        historySection_);
    history_->setObjectName(QStringLiteral("generatorHistory"));
    historyLayout->addWidget(history_);
    layout->addWidget(historySection_);
}

// Stopping the fade midway emits no `finished`, so no new password is generated for a tab that is
// going away. Clearing the field emits textChanged but not textEdited, so the settings stay as
// they are.
GeneratorTab::~GeneratorTab() {
    fade_->stop();
    wipe(preview_);
    previewLabel_->clear();
    exclude_->clear();
}

void GeneratorTab::changeEvent(QEvent* event) {
    Page::changeEvent(event);
    // The icons and the slider's style sheet hold colours fixed when they were made, so a new
    // palette means making them again.
    if (event->type() == QEvent::PaletteChange)
        applyThemeColors();
}

void GeneratorTab::applyThemeColors() {
    if (!copyIconFade_)
        return;  // still being built
    const ThemeColors& colors = ThemeColors::of(this);
    // The handle's margin lets it stand out evenly above and below the groove: 4 + 7 + 7 gives its
    // height of 18.
    const QString slider = QStringLiteral(
                               "QSlider { min-height: 28px; }"
                               "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                               "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                               "QSlider::handle:horizontal { background: %2; width: 18px; height: 18px; "
                               "margin: -7px 0; border-radius: 9px; }")
                               .arg(cssColor(colors.outline), cssColor(colors.primary));
    // Setting a style sheet makes Qt restyle the widget, so an unchanged one is not set again.
    if (slider_->styleSheet() != slider)
        slider_->setStyleSheet(slider);
    regenerate_->setIcon(glyphIcon(icons::refresh, colors.primary));
    excludeIcon_->setIcon(glyphIcon(kBlock, colors.hint));
    // While the icon fade runs, its next step draws the icon in the current colours anyway; a
    // fixed icon here would flash in between.
    if (copyIconFade_->state() != QAbstractAnimation::Running)
        copy_->setIcon(
            glyphIcon(copied_ ? icons::check : icons::contentCopy, copied_ ? colors.hint : colors.onPrimary));
}

// Null when the tab was opened without vault data, when the vault source is gone, or when the
// source returns nothing for this id. The settings stay the source's property, so callers copy
// them at once and do not keep the pointer.
const GeneratorConfig* GeneratorTab::storedSettings() const {
    return vaultId_ && vault_ ? vault_->generatorSettings(*vaultId_) : nullptr;
}

// Stored settings win. ownConfig_ also receives each change made through changeConfig, so the last
// choices stay in effect if the stored ones become unavailable.
GeneratorConfig GeneratorTab::config() const {
    if (const GeneratorConfig* stored = storedSettings())
        return *stored;
    return ownConfig_;
}

void GeneratorTab::changeConfig(const std::function<void(GeneratorConfig&)>& change) {
    if (const GeneratorConfig* stored = storedSettings()) {
        // Works on a copy, so the vault learns of the change through setGeneratorSettings and not
        // by having its data altered in place. A non-null `stored` also means that vaultId_ and
        // vault_ are set.
        GeneratorConfig changed = *stored;
        change(changed);
        ownConfig_ = changed;
        vault_->setGeneratorSettings(*vaultId_, changed);
    } else {
        change(ownConfig_);
    }
    // A sync may have changed the stored settings meanwhile: the controls show what is in effect.
    showConfig(ownConfig_);
    regeneratePassword();
}

void GeneratorTab::onClassToggled(int index, bool on) {
    // Reads the settings and not the switches, because the switch has already flipped when this is
    // called.
    const GeneratorConfig current = config();
    if (!on) {
        int enabled = 0;
        for (const ClassRow& row : kClassRows)
            enabled += (current.*(row.flag)) ? 1 : 0;
        // Refuses to turn off the last class: with digits alone enabled the count is 1 and the
        // digits flag is set, so the switch goes back on. With two classes on, either may be
        // turned off.
        if (enabled < 2 && current.*(kClassRows[index].flag)) {
            {
                // Without the blocker, switching back would call onClassToggled again with `on`
                // set and write the settings for nothing.
                const QSignalBlocker blocker(switches_[index]);
                switches_[index]->setChecked(true);
            }
            showSnackbar(this, QStringLiteral("Mindestens ein Zeichentyp muss aktiv sein"), 4000);
            return;
        }
    }
    changeConfig([index, on](GeneratorConfig& config) { config.*(kClassRows[index].flag) = on; });
}

void GeneratorTab::showConfig(const GeneratorConfig& config) {
    // The slider is held to its range while the badge shows the real value: a stored length of 200
    // puts the handle at 128 and the badge at 200. The blocked signals keep that 128 from being
    // written back as the new length.
    const int length = static_cast<int>(std::clamp<qint64>(config.length, 4, 128));
    if (slider_->value() != length) {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(length);
    }
    lengthBadge_->setText(QString::number(config.length));
    for (int i = 0; i < 4; ++i) {
        const bool on = config.*(kClassRows[i].flag);
        if (switches_[i]->isChecked() != on) {
            const QSignalBlocker blocker(switches_[i]);
            switches_[i]->setChecked(on);
        }
    }
    const QString excluded = config.excludeChars.value_or(QString());
    // Set just when it differs, since setText() moves the cursor to the end and would disturb
    // typing in the middle.
    if (exclude_->text() != excluded)
        exclude_->setText(excluded);
}

void GeneratorTab::regeneratePassword() {
    // A change during the fade-out is read when it ends; one during the fade-in would be lost
    // (the preview would stay behind the length shown), so it regenerates once the fade is over.
    if (fading_)
        return;
    // During the fade-out fading_ has returned above, so this is the fade-in. Several requests in
    // that time set one flag and lead to one further password.
    if (isFading()) {
        regenerateAfterFade_ = true;
        return;
    }
    runDetached(regenerate(), QStringLiteral("GeneratorTab: regenerate"));
}

// Both parts are needed: fading_ holds until regenerate() resumes after the fade-out, and the
// animation's state covers the fade-in, when fading_ is false again.
bool GeneratorTab::isFading() const { return fading_ || fade_->state() == QAbstractAnimation::Running; }

// Fades out, generates, and fades in. It waits for the first half alone; the end of the second is
// handled by the connection made in setUpFade. Start it through regeneratePassword(), which keeps
// two runs from sharing fade_.
QCoro::Task<void> GeneratorTab::regenerate() {
    QPointer<GeneratorTab> self(this);
    fading_ = true;
    fade_->setDirection(QAbstractAnimation::Forward);
    fade_->start();
    auto fadedOut = nextSignal(static_cast<QAbstractAnimation*>(fade_), &QAbstractAnimation::finished);
    co_await fadedOut;
    // The tab may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    fading_ = false;
    QString next;
    try {
        // Read after the fade-out: changes made meanwhile are included.
        next = generatePassword(config());
    } catch (const std::exception& e) {
        // After a failure `next` stays empty, so the preview falls back to "..." and copying does
        // nothing.
        showSnackbar(this, entryFailureText(EntryAction::generatorPreview, e), 3000);
    }
    setPreview(next);
    wipe(next);
    // Plays the same animation from 1 back to 0, which raises the label's opacity from 0 to 1.
    fade_->setDirection(QAbstractAnimation::Backward);
    fade_->start();
}

// An empty password stands for having none: the label shows "...", while preview_ stays empty so
// that copyGeneratedPassword can tell the placeholder from a password.
void GeneratorTab::setPreview(const QString& password) {
    wipe(preview_);
    preview_ = password;
    previewLabel_->setText(password.isEmpty() ? QStringLiteral("...") : password);
    meter_->setScore(passwordStrength(password));
    characters_->setText(QString::number(password.size()) + QStringLiteral(" Zeichen"));
}

QString GeneratorTab::shownPreview() const { return previewLabel_->text(); }

QString GeneratorTab::lengthText() const { return lengthBadge_->text(); }

// Shows the button's "copied" state, in which it is disabled and so takes no second click until
// copiedTimer_ resets it. A real change fades the icon from the beginning; a call without one, as
// in the constructor, sets the icon directly.
void GeneratorTab::setCopied(bool copied) {
    const bool changed = copied != copied_;
    copied_ = copied;
    copy_->setText(copied ? QStringLiteral("Kopiert!") : QStringLiteral("Kopieren"));
    copy_->setEnabled(!copied);
    if (changed) {
        copyIconFade_->stop();
        copyIconFade_->start();
    } else {
        const ThemeColors& colors = ThemeColors::of(this);
        copy_->setIcon(glyphIcon(copied ? icons::check : icons::contentCopy, copied ? colors.hint : colors.onPrimary));
    }
}

QCoro::Task<void> GeneratorTab::copyGeneratedPassword() {
    if (preview_.isEmpty())
        co_return;
    // Password and settings are taken before the wait, because a regeneration or a changed switch
    // could replace them meanwhile. The history then describes the password that was really
    // copied.
    QString password = preview_;
    const GeneratorConfig used = config();
    // Falls back to 30 seconds when the vault source is gone.
    const int seconds = vault_ ? vault_->clipboardClearSeconds() : 30;
    QPointer<GeneratorTab> self(this);
    QPointer<CurrentVaultSource> vault = vault_;
    bool copied = true;
    try {
        co_await ClipboardService::copyWithAutoClear(password, seconds);
    } catch (const std::exception&) {
        copied = false;
    }
    if (!copied) {
        if (self)
            showSnackbar(self, QStringLiteral("Kopieren fehlgeschlagen"), 2000);
        wipe(password);
        co_return;
    }
    // The copy has succeeded but the tab is gone: nothing is recorded and there is no button left
    // to update.
    if (!self) {
        wipe(password);
        co_return;
    }
    if (vault)
        recordGeneratorHistory(*vault, password, used);
    wipe(password);
    setCopied(true);
    // Started after the button has changed; when it fires, its callback calls setCopied(false).
    copiedTimer_->start(std::chrono::milliseconds(kCopiedMs));
    showSnackbar(this, QStringLiteral("Passwort kopiert"), 2000);
}

// Takes the password by value, so the coroutine has its own string even if the card that asked is
// rebuilt during the wait. Unlike copying the preview, this adds no history item and leaves the
// main copy button as it is.
QCoro::Task<void> GeneratorTab::copyHistoryPassword(QString password) {
    const int seconds = vault_ ? vault_->clipboardClearSeconds() : 30;
    QPointer<GeneratorTab> self(this);
    bool copied = true;
    try {
        co_await ClipboardService::copyWithAutoClear(password, seconds);
    } catch (const std::exception&) {
        copied = false;
    }
    wipe(password);
    if (!self)
        co_return;
    showSnackbar(self, copied ? QStringLiteral("Passwort kopiert") : QStringLiteral("Kopieren fehlgeschlagen"), 2000);
}

QCoro::Task<void> GeneratorTab::confirmClearGeneratorHistory() {
    QPointer<GeneratorTab> self(this);
    auto* dialog = new AppDialog(window(), QStringLiteral("Historie loeschen?"));
    // The dialog deletes itself on closing, so the pointer must not be used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(
        QStringLiteral("Alle gespeicherten Passwoerter werden aus dem Tresor entfernt. Dies kann nicht "
                       "rueckgaengig gemacht werden."));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected);
    dialog->addAction(QStringLiteral("Loeschen"), QDialog::Accepted, AppDialog::ActionStyle::destructive);
    const int result = co_await openDialog(dialog);
    // `self` is tested before vault_, which is a member of the tab and can be read just while the
    // tab exists.
    if (result != QDialog::Accepted || !self || !vault_)
        co_return;
    try {
        vault_->clearGeneratorHistory();
    } catch (const std::exception&) {
        // Locked meanwhile or not saved: the tab reports nothing.
    }
}

void GeneratorTab::followVault() {
    const VaultData* data = vault_ ? vault_->data() : nullptr;
    // Must outlive `items`, which refers to it when there is no vault data; both cases then avoid
    // copying the list.
    const QList<GeneratorHistoryItem> none;
    const QList<GeneratorHistoryItem>& items = data ? data->settings.generatorHistory : none;
    history_->setItems(items);
    // Without vault data or with an empty history the whole section goes, its header and clear
    // button included.
    historySection_->setVisible(!items.isEmpty());
}

// Asks for the section's own hidden flag; isVisible() would also be false whenever the tab itself
// is not on screen.
bool GeneratorTab::historyShown() const { return !historySection_->isHidden(); }

}  // namespace lockmere
