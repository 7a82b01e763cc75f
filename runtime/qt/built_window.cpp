#include "runtime/qt/built_window.h"

#include <QPainter>

#include <chrono>
#include <optional>

#include "description/window_description.h"
#include "runtime/gbk.h"
#include "runtime/qt/x11_connection.h"
#include "runtime/window_frame.h"
#include "runtime/x11/window_manager.h"

namespace viewer {
namespace {

constexpr std::chrono::milliseconds kFramePatience(100);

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

BuiltWindow::BuiltWindow(const WindowDescription& description, QWidget* owner)
    : QWidget(owner, frame_flags(description.frame_style)), description_(description) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(gbk_to_utf8(description.title)));
    setFixedSize(client_area(description, kFallbackFrame));
    // move() places the frame's outer corner, which is what the description stores.
    move(description.left, description.top);
    setEnabled(!description.disabled);
    // The default colour leaves the platform's own window background.
    const ColourWord colour = description.background_colour;
    if (!colour.is_default()) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(colour.red(), colour.green(), colour.blue()));
        setPalette(colours);
    }
    setAutoFillBackground(true);
    // The client area is what the frame leaves of the stored outer size.  A
    // window manager answers in a millisecond or two; one that says nothing
    // within the patience leaves the fixed allowance.
    // The request is about the native window with the type and decoration
    // hints the toolkit gave it, so it has to exist first.
    xcb_connection_t* connection = x11_connection();
    const std::optional<FrameExtents> frame =
        connection ? frame_from_window_manager(connection, static_cast<xcb_window_t>(winId()), kFramePatience)
                   : std::nullopt;
    if (frame) {
        frame_ = *frame;
        // Once the native window exists, the toolkit places its client area
        // rather than its frame, so the client area goes inside the frame
        // whose outer corner is at the stored place.
        setFixedSize(client_area(description, *frame));
        move(description.left + frame->left, description.top + frame->top);
    }
}

void BuiltWindow::show_on_screen() {
    // winId() creates the native window, which is when the toolkit sets its title.
    const WId native = winId();
    // Qt puts the application's name in the title bar of a window whose
    // title is empty; on X11 the stored empty title is put back here.
    if (windowTitle().isEmpty())
        if (xcb_connection_t* connection = x11_connection())
            clear_title(connection, static_cast<xcb_window_t>(native));
    show();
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

void BuiltWindow::paintEvent(QPaintEvent*) {
    if (background_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
}

}  // namespace viewer
