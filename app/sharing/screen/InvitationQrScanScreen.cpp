/*
 * Shows a black page that waits for one QR code text and emits it as codeRead. The constructor
 * picks one of two bodies: a live camera picture whose frames are decoded, or a notice with a
 * button for choosing an image file. Both paths meet in reportCodes(), where handled_ lets a
 * single text through and the camera is stopped. scan() wraps this for callers: it pushes the
 * page, awaits the signal and takes the page away again. Builds without LOCKMERE_HAS_CAMERA get
 * the image path.
 */
#include "app/sharing/screen/InvitationQrScanScreen.h"

#include "app/core/async/Detached.h"
#include "app/sharing/screen/InvitationQrCode.h"
#include "app/sharing/screen/SharingIcons.h"
#include "app/ui/dialogs/AwaitSignal.h"
#include "app/ui/dialogs/FileDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#ifdef LOCKMERE_HAS_CAMERA
#include <QCamera>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#endif

namespace lockmere {

namespace {

constexpr int kAimingFramePx = 250;
// Image files larger than this are not decoded (a QR code photo needs far less).
constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
constexpr int kMaxImageSide = 8000;

QCoro::Task<std::optional<QString>> pickImageFile(QWidget* parent) {
    auto* dialog = newFileDialog(parent, QStringLiteral("Bild mit QR-Code wählen"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    co_return co_await chooseFile(dialog);
}

// The square the code should be held into, over the camera picture.
class AimingFrame : public QWidget {
public:
    explicit AimingFrame(QWidget* parent) : QWidget(parent) {
        // Clicks pass through to the widgets beneath, since this overlay covers the whole picture.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        auto* square = new QWidget(this);
        square->setFixedSize(kAimingFramePx, kAimingFramePx);
        square->setStyleSheet(QStringLiteral("border: 3px solid %1; border-radius: 16px; background: transparent;")
                                  .arg(cssColor(brand::accent)));
        layout->addWidget(square, 0, Qt::AlignCenter);
        layout->addStretch(1);
        auto* hint = new QLabel(QStringLiteral("Einladungs-QR-Code scannen"), this);
        hint->setAlignment(Qt::AlignCenter);
        hint->setFont(AppFonts::text(15));
        hint->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        layout->addWidget(hint);
        layout->addSpacing(32);
    }
};

}  // namespace

#ifdef LOCKMERE_HAS_CAMERA
// Holds plain pointers: the camera and the session are children of the view and die with it, so
// deleting this struct frees neither.
struct InvitationQrScanScreen::Camera {
    QCamera* camera = nullptr;
    QMediaCaptureSession* session = nullptr;
    QElapsedTimer sinceDecode;
};
#else
// Still a complete type without camera support, so that `delete camera_` in the destructor
// compiles.
struct InvitationQrScanScreen::Camera {};
#endif

InvitationQrScanScreen::InvitationQrScanScreen(QWidget* parent)
    : Page(QStringLiteral("QR-Code scannen"), parent), picker_(pickImageFile) {
    setObjectName(QStringLiteral("InvitationQrScanScreen"));
    // Without this the black Window colour set below would not be painted by the page itself.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The camera's black in both themes, so the bar takes the dark theme's colours: the light
    // theme's green title reads at 3.8:1 on black only.
    appBar()->setStyleSheet(QStringLiteral("QWidget { background: black; } #appBarTitle { color: %1; }")
                                .arg(cssColor(ThemeColors::darkColors().primary)));
    QWidget* view = buildCameraView();
    if (!view)
        view = buildNoCameraView();
    setBody(view);
}

// The camera is stopped first because stopCamera() reads camera_. At this point the child widgets,
// and with them the QCamera, still exist.
InvitationQrScanScreen::~InvitationQrScanScreen() {
    stopCamera();
    delete camera_;
}

// Null when the build has no camera support or the machine lists no video input; the constructor
// then falls back to buildNoCameraView(). In that case camera_ stays null.
QWidget* InvitationQrScanScreen::buildCameraView() {
#ifdef LOCKMERE_HAS_CAMERA
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty())
        return nullptr;
    auto* view = new QWidget(this);
    auto* stack = new QStackedLayout(view);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* preview = new QVideoWidget(view);
    // The order matters: the first widget added becomes the current one, and StackAll raises the
    // current widget above the others. Added after the preview, the frame would lie beneath it.
    stack->addWidget(new AimingFrame(view));
    stack->addWidget(preview);
    camera_ = new Camera;
    camera_->camera = new QCamera(QMediaDevices::defaultVideoInput(), view);
    camera_->session = new QMediaCaptureSession(view);
    camera_->session->setCamera(camera_->camera);
    camera_->session->setVideoOutput(preview);
    // The clock must run before the first frame arrives, since the handler compares its elapsed
    // time with 250 ms.
    camera_->sinceDecode.start();
    QPointer<InvitationQrScanScreen> self(this);
    connect(preview->videoSink(), &QVideoSink::videoFrameChanged, this, [self](const QVideoFrame& frame) {
        // A few decodes a second are enough for a code held still.
        if (!self || self->handled_ || !self->camera_ || self->camera_->sinceDecode.elapsed() < 250)
            return;
        // Restarted before decoding, so the 250 ms count from the start of one decode to the start
        // of the next, which gives at most four a second. Frames in between are dropped, not
        // queued.
        self->camera_->sinceDecode.restart();
        if (const std::optional<QString> text = decodeQrCode(frame.toImage()))
            self->reportCodes({*text});
    });
    camera_->camera->start();
    cameraRunning_ = true;
    return view;
#else
    return nullptr;
#endif
}

QWidget* InvitationQrScanScreen::buildNoCameraView() {
    auto* view = new QWidget(this);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* icon = new QLabel(glyphText(sharingIcons::noCamera), view);
    icon->setFont(AppFonts::icon(64));
    icon->setAlignment(Qt::AlignCenter);
    const ThemeColors& onBlack = ThemeColors::darkColors();
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(onBlack.secondaryText)));
    layout->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Keine Kamera gefunden."), view);
    text->setFont(AppFonts::text(18, QFont::DemiBold));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(onBlack.onBackground)));
    layout->addWidget(text);
    auto* hint =
        new QLabel(QStringLiteral("Du kannst stattdessen ein Bild mit dem QR-Code der Einladung auswählen."), view);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(AppFonts::text(14));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(onBlack.onSurface)));
    layout->addWidget(hint);
    auto* choose = new QPushButton(QStringLiteral("Bild auswählen"), view);
    choose->setProperty("filled", true);
    choose->setCursor(Qt::PointingHandCursor);
    choose->setAccessibleName(QStringLiteral("Bild auswählen"));
    connect(choose, &QPushButton::clicked, this,
            [this] { runDetached(chooseImage(), QStringLiteral("InvitationQrScanScreen.chooseImage")); });
    layout->addWidget(choose, 0, Qt::AlignCenter);
    auto* back = new QPushButton(QStringLiteral("Zurück"), view);
    back->setProperty("variant", QStringLiteral("text"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch(2);
    return view;
}

// Ends the page at most once. A report whose first text is empty is ignored and leaves handled_
// unset, so {"", "abc"} reports nothing and a later frame can still succeed.
void InvitationQrScanScreen::reportCodes(const QStringList& texts) {
    if (handled_ || texts.isEmpty() || texts.first().isEmpty())
        return;
    // Set before the signal goes out, so a frame that arrives while listeners run is turned away.
    // The emit comes last because a listener may remove the page.
    handled_ = true;
    stopCamera();
    emit codeRead(texts.first());
}

// Unreadable files, images over a limit and images without a code end in the same message. The
// page stays open then, with handled_ unset, so another image can be chosen.
void InvitationQrScanScreen::reportImageFile(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, as photos often carry one.
    reader.setAutoTransform(true);
    // Asks for the dimensions before read() decodes the pixels, so an oversized picture is turned
    // down first. An image of 8000 x 8000 still passes, one of 8001 x 100 does not. Formats that
    // give no size are turned down too.
    const QSize size = reader.size();
    const QFileInfo info(path);
    std::optional<QString> text;
    if (info.size() <= kMaxImageBytes && size.isValid() && size.width() <= kMaxImageSide &&
        size.height() <= kMaxImageSide)
        text = decodeQrCode(reader.read());
    if (!text) {
        showSnackbar(this, QStringLiteral("Kein QR-Code im Bild gefunden."), 4000);
        return;
    }
    reportCodes({*text});
}

QCoro::Task<void> InvitationQrScanScreen::chooseImage() {
    // The page may be destroyed while the picker is open, so it is reached through `self` after
    // the await. No path means nothing was chosen, and nothing happens.
    QPointer<InvitationQrScanScreen> self(this);
    const std::optional<QString> path = co_await picker_(this);
    if (self && path)
        self->reportImageFile(*path);
}

QCoro::Task<std::optional<QString>> InvitationQrScanScreen::scan(QWidget* context) {
    QPointer<Navigator> navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto* page = new InvitationQrScanScreen();
    QPointer<InvitationQrScanScreen> screen(page);
    navigator->push(page);
    const auto read = co_await nextSignal(page, &InvitationQrScanScreen::codeRead);
    // The page may already be gone or no longer shown, for example after the back button. Popping
    // without this check could take away a different page.
    if (screen && navigator && navigator->isShown(screen))
        navigator->pop();
    // The wait can end without codeRead; callers get none in that case.
    if (!read)
        co_return std::nullopt;
    co_return std::get<0>(*read);
}

// A page that is hidden must not keep the camera running.
void InvitationQrScanScreen::hideEvent(QHideEvent* event) {
    stopCamera();
    Page::hideEvent(event);
}

// Called on a read code, on hiding and on destruction, so it has to cope with repeated calls and
// with a null camera_. Afterwards hasCamera() is false.
void InvitationQrScanScreen::stopCamera() {
#ifdef LOCKMERE_HAS_CAMERA
    if (camera_ && camera_->camera)
        camera_->camera->stop();
#endif
    cameraRunning_ = false;
}

}  // namespace lockmere
