#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "runtime/window_frame.h"

namespace viewer {

struct WindowDescription;
struct FrameExtents;

// A window built from its description.  It owns its controls and the
// pictures set on it, and deletes itself when the user closes it.
class BuiltWindow : public QWidget {
    Q_OBJECT

public:
    BuiltWindow(const WindowDescription& description, QWidget* owner);

    const WindowDescription& description() const { return description_; }

    // The frame round the client area: the window manager's, or the fixed
    // allowance when it says nothing.
    const FrameExtents& frame() const { return frame_; }

    // Looks a control up by its stored (GBK) name, within this window only.
    QWidget* control(std::string_view gbk_name) const;
    void add_control(std::string_view gbk_name, QWidget* control);

    // Shows the window with its title exactly as stored, also when empty.
    void show_on_screen();

    // Makes the background for a client area of the given size, in device
    // pixels.
    using BackgroundMaker = std::function<QImage(QSize)>;

    // Stretches the picture over the client area now, and again whenever the
    // client size changes; painting only draws the result.  A null picture
    // or maker leaves the plain background.
    void set_background(const QImage& picture);
    void set_background(BackgroundMaker make);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const WindowDescription& description_;
    std::map<std::string, QWidget*, std::less<>> controls_;
    // The client size in device pixels: what the background is made for.
    QSize device_size() const;
    void make_background();

    BackgroundMaker make_background_;
    QImage background_;
    FrameExtents frame_ = kFallbackFrame;
};

}  // namespace viewer
