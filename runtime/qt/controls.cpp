#include "runtime/qt/controls.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <variant>

#include "description/window_description.h"
#include "runtime/gbk.h"
#include "runtime/qt/fonts.h"

namespace viewer {
namespace {

QString text(std::string_view gbk) {
    return QString::fromStdString(gbk_to_utf8(gbk));
}

// An invalid colour stands for the default colour word, which is never painted.
QColor colour(ColourWord word) {
    return word.is_default() ? QColor() : QColor(word.red(), word.green(), word.blue());
}

QColor colour_or(ColourWord word, QColor fallback) {
    return word.is_default() ? fallback : colour(word);
}

// Codes other than 1 and 2 read as left, the code every text control starts from.
Qt::Alignment horizontal(Alignment code) {
    switch (code) {
        case Alignment::left: break;
        case Alignment::centre: return Qt::AlignHCenter;
        case Alignment::right: return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

void set_font(QWidget* control, const FontRecord* record) {
    if (record != nullptr) control->setFont(make_font(record));
}

// The words each kind leaves unnamed change nothing in how a control looks or
// behaves, so no line below reads them.

QWidget* create_kind(const ButtonSettings& settings, QWidget* window) {
    auto* button = new QPushButton(text(settings.caption), window);
    // A push button centres its caption both ways, the only alignment stored.
    set_font(button, settings.font);
    // Enter presses a focused button as Space does; outside a dialog Qt only
    // does that for an auto-default button.
    button->setAutoDefault(true);
    return button;
}

QWidget* create_kind(const PictureButtonSettings& settings, QWidget* window) {
    return new PictureButton(settings.transparent_colour, window);
}

QWidget* create_kind(const HyperlinkBoxSettings& settings, QWidget* window) {
    const QPalette& palette = window->palette();
    HyperlinkBox::Look look;
    look.alignment = horizontal(settings.horizontal_alignment);
    look.at_rest = colour_or(settings.link_colour1, palette.color(QPalette::Link));
    look.under_pointer = colour_or(settings.link_colour2, look.at_rest);
    look.visited = colour_or(settings.link_colour3, palette.color(QPalette::LinkVisited));
    look.background = colour(settings.background_colour);
    // An empty caption leaves the box to its link text.
    const QString shown = settings.caption.empty() ? text(settings.link_text) : text(settings.caption);
    auto* box = new HyperlinkBox(look, shown, text(settings.link_target), window);
    set_font(box, settings.font);
    return box;
}

QWidget* create_kind(const TransparentLabelSettings& settings, QWidget* window) {
    const int wrap = settings.word_wrap != 0 ? Qt::TextWordWrap : Qt::TextSingleLine;
    // Text taller than a line starts at the top, where wrapped lines start too.
    const int flags = int(horizontal(settings.horizontal_alignment)) | Qt::AlignTop | wrap;
    const QColor ink = colour_or(settings.text_colour, window->palette().color(QPalette::WindowText));
    auto* label = new TransparentLabel(text(settings.caption), ink, flags, window);
    set_font(label, settings.font);
    return label;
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
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [handler, &runtime] { handler(runtime); });
        }
    }
    return control;
}

PictureButton::PictureButton(ColourWord transparent_colour, QWidget* parent)
    : QWidget(parent), transparent_colour_(transparent_colour) {}

void PictureButton::set_picture(const QImage& picture) {
    if (picture.isNull()) {
        picture_ = QPixmap();
        update();
        return;
    }
    // Keyed once here, so that painting only draws; pixels the file marks
    // transparent keep their zero alpha through the conversion.
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    if (!transparent_colour_.is_default()) {
        const ColourWord word = transparent_colour_;
        const QRgb key = qRgb(word.red(), word.green(), word.blue());
        for (int y = 0; y < keyed.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x)
                if (qRgb(qRed(row[x]), qGreen(row[x]), qBlue(row[x])) == key) row[x] = 0;
        }
    }
    picture_ = QPixmap::fromImage(keyed);
    update();
}

void PictureButton::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
}

HyperlinkBox::HyperlinkBox(const Look& look, const QString& text, const QString& target, QWidget* parent)
    : QWidget(parent), look_(look), text_(text), target_(target) {}

void HyperlinkBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (look_.background.isValid()) painter.fillRect(rect(), look_.background);
    painter.setPen(visited_ ? look_.visited : under_pointer_ ? look_.under_pointer : look_.at_rest);
    painter.drawText(rect(), int(look_.alignment) | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void HyperlinkBox::enterEvent(QEnterEvent*) {
    under_pointer_ = true;
    update();
}

void HyperlinkBox::leaveEvent(QEvent*) {
    under_pointer_ = false;
    update();
}

void HyperlinkBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // With no target nothing was visited, so the box keeps its look.
    if (target_.isEmpty()) return;
    // The desktop's URL handler opens it; nothing here runs a shell.
    QDesktopServices::openUrl(QUrl::fromUserInput(target_));
    visited_ = true;
    update();
}

TransparentLabel::TransparentLabel(const QString& caption, QColor colour, int text_flags, QWidget* parent)
    : QWidget(parent), caption_(caption), colour_(colour), text_flags_(text_flags) {}

void TransparentLabel::paintEvent(QPaintEvent*) {
    if (caption_.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(colour_);
    // drawText clips to the rectangle it is given, and that is the label's own.
    painter.drawText(rect(), text_flags_, caption_);
}

}  // namespace viewer
