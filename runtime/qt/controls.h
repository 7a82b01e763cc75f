#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "description/control_kinds.h"

namespace viewer {

class Runtime;
struct ControlDescription;

// Creates one control on the window's client area from its description,
// with its clicked handler bound.  A hidden control is created all the same.
QWidget* create_control(const ControlDescription& description, QWidget* window, Runtime& runtime);

// Shows a picture centred on itself, keyed by a colour, and paints nothing else.
class PictureButton : public QWidget {
    Q_OBJECT

public:
    PictureButton(ColourWord transparent_colour, QWidget* parent);

    // Replaces any earlier picture; a null picture shows nothing.
    void set_picture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColourWord transparent_colour_;
    QPixmap picture_;
};

// One line of text in three link colours that opens its target when clicked.
class HyperlinkBox : public QWidget {
    Q_OBJECT

public:
    struct Look {
        Qt::Alignment alignment;
        QColor at_rest;
        QColor under_pointer;
        QColor visited;
        QColor background;  // invalid: nothing is painted behind the text
    };

    HyperlinkBox(const Look& look, const QString& text, const QString& target, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Look look_;
    QString text_;
    QString target_;
    bool under_pointer_ = false;
    bool visited_ = false;
};

// Paints only its letters, so whatever lies under it shows between them.
class TransparentLabel : public QWidget {
    Q_OBJECT

public:
    TransparentLabel(const QString& caption, QColor colour, int text_flags, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QColor colour_;
    int text_flags_;
};

}  // namespace viewer
