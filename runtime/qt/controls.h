#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "windows/control_kinds.h"

namespace viewer {

class Runtime;
struct ControlDescription;

// Creates one control on the window's client area from its description,
// with its clicked handler bound.  A hidden control is created all the same.
QWidget* create_control(const ControlDescription& description, QWidget* window, Runtime& runtime);

// Shows a picture, keyed by a colour, and paints nothing else.
class PictureButton : public QWidget {
    Q_OBJECT

public:
    PictureButton(const PictureButtonSettings& settings, QWidget* parent);

    // Replaces any earlier picture; a null picture shows nothing.
    void set_picture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureButtonSettings settings_;
    QPixmap picture_;
};

}  // namespace viewer
