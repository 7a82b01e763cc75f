#include "runtime/qt/built_window.h"

#include <QPainter>

#include "resources/window_description.h"
#include "runtime/gbk.h"
#include "runtime/window_frame.h"

namespace viewer {
namespace {

Qt::WindowFlags frame_flags(std::int32_t frame_style) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint;
    if (frame_style == kFrameStyleMain) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

}  // namespace

BuiltWindow::BuiltWindow(const WindowDescription& description, QWidget* owner)
    : QWidget(owner, frame_flags(description.frame_style)), description_(description) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(gbk_to_utf8(description.title)));
    setFixedSize(client_size(description));
    // move() places the frame's outer corner, which is what the description stores.
    move(description.left, description.top);
    setEnabled(!description.disabled);
    // The default colour is the platform's own window background.
    if (description.background_colour.is_default()) {
        setAutoFillBackground(true);
    } else {
        QPalette colours = palette();
        const ColourWord colour = description.background_colour;
        colours.setColor(QPalette::Window, QColor(colour.red(), colour.green(), colour.blue()));
        setPalette(colours);
        setAutoFillBackground(true);
    }
}

QSize BuiltWindow::client_size(const WindowDescription& description) {
    const ClientSize client = viewer::client_size(description);
    return {client.width, client.height};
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
        background_ = QPixmap();
    } else {
        const qreal ratio = devicePixelRatioF();
        background_ = QPixmap::fromImage(
            picture.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        background_.setDevicePixelRatio(ratio);
    }
    update();
}

void BuiltWindow::paintEvent(QPaintEvent*) {
    if (background_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
}

}  // namespace viewer
