#include "runtime/qt/built_window.h"

#include <QCloseEvent>
#include <QPainter>

#include "description/window_description.h"
#include "runtime/gbk.h"
#include "runtime/window_frame.h"
#include "runtime/x11/window_manager.h"

namespace viewer {
namespace {

// Both frames are fixed in size, with a title bar and a close button; the
// main frame can also be minimised, the dialog frame cannot.
// A style the descriptions do not use gets the dialog frame.
Qt::WindowFlags frame_flags(FrameStyle style) {
    const Qt::WindowFlags common = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    switch (style) {
        case FrameStyle::main: return Qt::Window | common | Qt::WindowMinimizeButtonHint;
        case FrameStyle::dialog: break;
    }
    return Qt::Dialog | common;
}

QSize client_area(const WindowDescription& description, const FrameExtents& frame) {
    const ClientSize client = client_size(description, frame);
    return {client.width, client.height};
}

}  // namespace

BuiltWindow::BuiltWindow(const WindowDescription& description, QWidget* owner, WindowManager* window_manager)
    : QWidget(owner, frame_flags(description.frame_style)), description_(description), window_manager_(window_manager) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(gbk_to_utf8(description.title)));
    fit_frame(kFallbackFrame);
    setEnabled(!description.disabled);
    // The default colour leaves the platform's own window background.
    const ColourWord colour = description.background_colour;
    if (!colour.is_default()) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(colour.red(), colour.green(), colour.blue()));
        setPalette(colours);
    }
    setAutoFillBackground(true);
    // The request is about the native window with the type and decoration
    // hints the toolkit gave it, so it has to exist first.
    if (window_manager_) window_manager_->ask_frame(static_cast<xcb_window_t>(winId()), description.frame_style);
}

BuiltWindow::~BuiltWindow() {
    if (window_manager_ && internalWinId()) window_manager_->forget(static_cast<xcb_window_t>(internalWinId()));
}

void BuiltWindow::fit_frame(const FrameExtents& frame) {
    setFixedSize(client_area(description_, frame));
    // Until the native window exists, the toolkit places the frame's outer
    // corner, which is what the description stores; after that, the client
    // area, inside the frame whose outer corner is at the stored place.
    if (testAttribute(Qt::WA_WState_Created))
        setGeometry(QRect(QPoint(description_.left + frame.left, description_.top + frame.top), size()));
    else
        move(description_.left, description_.top);
}

void BuiltWindow::show_on_screen() {
    // winId() creates the native window, which is when the toolkit sets its title.
    const WId native = winId();
    // Qt puts the application's name in the title bar of a window whose
    // title is empty; on X11 the stored empty title is put back here.
    if (window_manager_ && windowTitle().isEmpty()) window_manager_->clear_title(static_cast<xcb_window_t>(native));
    show();
}

void BuiltWindow::fit_best_frame() {
    if (window_manager_) fit_frame(window_manager_->frame_at_mapping(static_cast<xcb_window_t>(winId())));
}

QWidget* BuiltWindow::control(std::string_view gbk_name) const {
    const auto found = controls_.find(gbk_name);
    return found == controls_.end() ? nullptr : found->second;
}

void BuiltWindow::add_control(std::string_view gbk_name, QWidget* control) {
    controls_.emplace(std::string(gbk_name), control);
}

void BuiltWindow::set_background(const QImage& picture) {
    if (picture.isNull()) {
        set_background(BackgroundMaker());
        return;
    }
    // A picture already of the size is kept as it is, shared with whoever
    // made it.
    set_background([picture](QSize size) {
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
}

void BuiltWindow::set_background(BackgroundMaker make) {
    make_background_ = std::move(make);
    make_background();
}

QSize BuiltWindow::device_size() const {
    return size() * devicePixelRatioF();
}

void BuiltWindow::make_background() {
    background_ = make_background_ ? make_background_(device_size()) : QImage();
    // Drawn as a pixmap made from it would be.
    if (!background_.isNull()) background_.setDevicePixelRatio(devicePixelRatioF());
    update();
}

void BuiltWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (make_background_ && background_.size() != device_size()) make_background();
}

void BuiltWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    closed_ = event->isAccepted();
}

void BuiltWindow::paintEvent(QPaintEvent*) {
    if (background_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
}

}  // namespace viewer
