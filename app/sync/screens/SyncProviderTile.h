#pragma once

#include "app/sync/SyncProvider.h"

#include <QColor>
#include <QFrame>

#include <optional>

class QLabel;

namespace lockmere {

// One sync provider to choose on the sync settings screen: a card with an icon square, title
// and subtitle; the chosen one has an accent border, accent title and icon and a check mark.
// A tap is always possible (choosing the active provider again changes nothing).
class SyncProviderTile : public QFrame {
    Q_OBJECT
public:
    struct Look {
        char16_t icon;
        QString title;
        QString subtitle;
        std::optional<QColor> brand;
    };
    // Icon, title, subtitle and brand colour of each provider; `backendHost` goes into the own
    // cloud's subtitle.
    static Look lookOf(SyncProvider provider, const QString& backendHost);

    SyncProviderTile(SyncProvider provider, Look look, QWidget* parent = nullptr);

    SyncProvider provider() const { return provider_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // A text below the subtitle (the drive tiles while their backends are missing).
    void setNote(const QString& note);
    QLabel* noteLabel() const { return note_; }

signals:
    void tapped(SyncProvider provider);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyLook();

    SyncProvider provider_;
    Look look_;
    bool selected_ = false;
    QFrame* square_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* note_;
    QLabel* check_;
};

}  // namespace lockmere
