#pragma once

#include "app/ui/navigation/Page.h"

#include <QStringList>

#include <qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace lockmere {

// "QR-Code scannen": reads an invitation QR code with the camera where the machine has one;
// without one it says so and offers to pick an image file of a QR code. The first code read
// ends the page; the back button ends it without a result. Decoding lives apart from the camera
// (decodeQrCode), so the page works and is tested without one.
class InvitationQrScanScreen : public Page {
    Q_OBJECT
public:
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;

    explicit InvitationQrScanScreen(QWidget* parent = nullptr);
    ~InvitationQrScanScreen() override;

    // Pushes the page on the navigator of `context` and waits for it: the text of the first code
    // read, or none when the page was left without one.
    static QCoro::Task<std::optional<QString>> scan(QWidget* context);

    bool hasCamera() const { return cameraRunning_; }
    // The codes one camera frame (or image) gave, in the order found; only the first text of
    // the first report that has one ends the page.
    void reportCodes(const QStringList& texts);
    // Decodes the image at `path` and reports its code, or says that it holds none.
    void reportImageFile(const QString& path);
    void setImagePicker(ImagePicker picker) { picker_ = std::move(picker); }
    QCoro::Task<void> chooseImage();

signals:
    void codeRead(QString text);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildCameraView();
    QWidget* buildNoCameraView();
    void stopCamera();

    bool handled_ = false;
    bool cameraRunning_ = false;
    ImagePicker picker_;
    struct Camera;
    Camera* camera_ = nullptr;
};

}  // namespace lockmere
