#pragma once

#include "app/core/model/GeneratorConfig.h"
#include "app/platform/time/Timers.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVariantAnimation;
class QVBoxLayout;

namespace lockmere {

class CurrentVaultSource;
class GeneratorHistoryView;
class PasswordStrengthMeter;
class ToggleSwitch;
class WrapAnywhereLabel;

// The home tab "Generator": a fresh password with its strength, the length, the character
// classes and the excluded characters, copy with timed clearing, and the current vault's
// history of copied passwords.
//
// The settings belong to the vault that was current when the tab was created. The tab keeps
// that vault's id, never a pointer into its data: at each change it looks the vault's stored
// settings up again and edits them in place (they reach the file with the vault's next save).
// While that vault is not the current one with data (locked, another vault current), changes
// stay in the tab's own copy.
class GeneratorTab : public Page {
    Q_OBJECT
public:
    explicit GeneratorTab(CurrentVaultSource& vault, QWidget* parent = nullptr, Timers& timers = Timers::system());
    ~GeneratorTab() override;

    // Fades the preview out, generates with the current settings and fades the new one in; does
    // nothing while a fade runs.
    void regeneratePassword();
    QCoro::Task<void> copyGeneratedPassword();
    QCoro::Task<void> copyHistoryPassword(QString password);
    QCoro::Task<void> confirmClearGeneratorHistory();

    // The settings in effect: the vault's stored ones while it is current, else the tab's copy.
    GeneratorConfig config() const;
    const std::optional<QString>& vaultId() const { return vaultId_; }
    QString preview() const { return preview_; }
    QString shownPreview() const;
    QString lengthText() const;
    bool isFading() const;
    bool isCopied() const { return copied_; }

    bool historyShown() const;

    static constexpr int kFadeMs = 300;
    static constexpr int kCopiedMs = 1200;
    // The environment's fade for tabs created afterwards (tests shorten it); 0 or less: 300 ms.
    struct Fade {
        int ms = 0;
    };

protected:
    void changeEvent(QEvent* event) override;

private:
    // The page, top to bottom; each section builds its widgets into `content`.
    void setUpFade();
    void buildPreviewSection(QVBoxLayout* layout, QWidget* content);
    void buildLengthSection(QVBoxLayout* layout, QWidget* content);
    void showLengthTip(int value);
    void buildClassSection(QVBoxLayout* layout, QWidget* content);
    void buildExcludeSection(QVBoxLayout* layout, QWidget* content);
    void buildButtonsSection(QVBoxLayout* layout, QWidget* content);
    void buildHistorySection(QVBoxLayout* layout, QWidget* content);
    // Colours that follow the theme: the slider and the button icons.
    void applyThemeColors();
    const GeneratorConfig* storedSettings() const;
    void changeConfig(const std::function<void(GeneratorConfig&)>& change);
    void onClassToggled(int index, bool on);
    void showConfig(const GeneratorConfig& config);
    QCoro::Task<void> regenerate();
    void setPreview(const QString& password);
    void setCopied(bool copied);
    void followVault();

    QPointer<CurrentVaultSource> vault_;
    std::optional<QString> vaultId_;
    GeneratorConfig ownConfig_;
    QString preview_;
    bool copied_ = false;
    bool fading_ = false;
    bool regenerateAfterFade_ = false;

    QVariantAnimation* fade_ = nullptr;
    std::unique_ptr<Timer> copiedTimer_;  // takes the copied mark off again
    WrapAnywhereLabel* previewLabel_ = nullptr;
    PasswordStrengthMeter* meter_ = nullptr;
    QLabel* characters_ = nullptr;
    QLabel* lengthBadge_ = nullptr;
    QSlider* slider_ = nullptr;
    std::array<ToggleSwitch*, 4> switches_{};
    QLineEdit* exclude_ = nullptr;
    QAction* excludeIcon_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    QPushButton* copy_ = nullptr;
    QVariantAnimation* copyIconFade_ = nullptr;
    QWidget* historySection_ = nullptr;
    GeneratorHistoryView* history_ = nullptr;
};

}  // namespace lockmere
