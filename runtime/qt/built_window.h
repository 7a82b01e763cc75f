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
class WindowManager;

// A window built from its description.  It owns its controls and the
// pictures set on it, and deletes itself when the user closes it.
class BuiltWindow : public QWidget {
    Q_OBJECT

public:
    // On X11, `window_manager` is asked for the frame at once, so that its
    // answer can come while the controls are built; nullptr elsewhere.
    BuiltWindow(const WindowDescription& description, QWidget* owner, WindowManager* window_manager);
    ~BuiltWindow() override;

    const WindowDescription& description() const { return description_; }

    // Sizes and places the client area so that, with this frame round it,
    // the window has its stored outer size and place.
    void fit_frame(const FrameExtents& frame);

    // Looks a control up by its stored (GBK) name, within this window only.
    QWidget* control(std::string_view gbk_name) const;
    void add_control(std::string_view gbk_name, QWidget* control);

    // Fits the window to the best frame known before it goes on the screen:
    // once its controls are built, which gives the window manager time to
    // answer, and before its picture is stretched over the client area.
    void fit_best_frame();

    // Shows the window with its title exactly as stored, also when empty.
    void show_on_screen();

    // True once the window has been closed: it is then only waiting to be
    // deleted, and no longer counts as open.
    bool closed() const { return closed_; }

    // Makes the background for a client area of the given size, in device
    // pixels.
    using BackgroundMaker = std::function<QImage(QSize)>;

    // Stretches the picture over the client area now, and again whenever the
    // client size changes; painting only draws the result.  A null picture
    // or maker leaves the plain background.
    void set_background(const QImage& picture);
    void set_background(BackgroundMaker make);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The client size in device pixels: what the background is made for.
    QSize device_size() const;
    void make_background();

    const WindowDescription& description_;
    WindowManager* window_manager_;
    std::map<std::string, QWidget*, std::less<>> controls_;
    BackgroundMaker make_background_;
    QImage background_;
    bool closed_ = false;
};

}  // namespace viewer
