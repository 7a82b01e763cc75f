#include "runtime/qt/controls.h"

#include <QPainter>
#include <QPushButton>

#include <type_traits>

#include "resources/window_description.h"
#include "runtime/gbk.h"

namespace viewer {
namespace {

QString text(std::string_view gbk) {
    return QString::fromStdString(gbk_to_utf8(gbk));
}

QWidget* create_kind(const ButtonSettings& settings, QWidget* window) {
    auto* button = new QPushButton(text(settings.caption), window);
    // A push button already centres its caption both ways.
    return button;
}

QWidget* create_kind(const PictureButtonSettings& settings, QWidget* window) {
    return new PictureButton(settings, window);
}

QWidget* create_kind(const HyperlinkBoxSettings&, QWidget* window) {
    return new QWidget(window);
}

QWidget* create_kind(const TransparentLabelSettings&, QWidget* window) {
    return new QWidget(window);
}

}  // namespace

QWidget* create_control(const ControlDescription& description, QWidget* window, Runtime& runtime) {
    QWidget* control = std::visit([window](const auto& settings) { return create_kind(settings, window); },
                                  description.settings);
    control->setObjectName(QString::fromStdString(gbk_to_utf8(description.name)));
    control->setGeometry(description.left, description.top, description.width, description.height);
    control->setEnabled(!description.disabled);
    control->setFocusPolicy(description.tab_stop ? Qt::StrongFocus : Qt::NoFocus);
    if (!description.visible) control->hide();
    if (description.clicked != nullptr) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const Handler handler = description.clicked;
            QObject::connect(button, &QAbstractButton::clicked, button, [handler, &runtime] { handler(runtime); });
        }
    }
    return control;
}

PictureButton::PictureButton(const PictureButtonSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {}

void PictureButton::set_picture(const QImage& picture) {
    picture_ = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    update();
}

void PictureButton::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
}

}  // namespace viewer
