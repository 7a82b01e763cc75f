// Building windows from their descriptions with the Qt run time, on Qt's
// offscreen platform.

#include <QBuffer>
#include <QImageReader>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "resources/media.h"
#include "runtime/gbk.h"
#include "runtime/qt/qt_runtime.h"
#include "runtime/window_frame.h"
#include "tests/toolkit_pictures.h"
#include "windows/windows.h"

namespace viewer {
namespace {

using namespace literals;

// What the created handler of a test window saw when it ran.
struct Seen {
    int calls = 0;
    int controls_existing = 0;
    bool window_visible = true;
};
Seen g_seen;

const WindowDescription* g_probe_window = nullptr;

void record_created(Runtime& runtime) {
    ++g_seen.calls;
    BuiltWindow* window = static_cast<QtRuntime&>(runtime).window(*g_probe_window);
    g_seen.window_visible = window->isVisible();
    for (const ControlDescription& c : g_probe_window->controls)
        if (window->control(c.name) != nullptr) ++g_seen.controls_existing;
}

// The lesson window's controls under a handler that looks at them.
const WindowDescription kProbeWindow = [] {
    WindowDescription probe = kLessonWindow;
    probe.created = record_created;
    return probe;
}();

TEST(WindowBuilding, CreatedHandlerRunsOnceAfterEveryControlBeforeTheWindowShows) {
    QtRuntime runtime;
    g_probe_window = &kProbeWindow;
    g_seen = {};
    runtime.load_window(kProbeWindow, nullptr, false);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.controls_existing, static_cast<int>(kProbeWindow.controls.size()));
    EXPECT_FALSE(g_seen.window_visible);
    ASSERT_NE(runtime.window(kProbeWindow), nullptr);
    EXPECT_TRUE(runtime.window(kProbeWindow)->isVisible());
}

TEST(WindowBuilding, ControlsAreCreatedInStoredOrder) {
    QtRuntime runtime;
    runtime.load_window(kAboutWindow, nullptr, false);
    const QObjectList children = runtime.window(kAboutWindow)->children();
    std::vector<std::string> built;
    for (QObject* child : children)
        if (child->isWidgetType()) built.push_back(child->objectName().toStdString());
    std::vector<std::string> stored;
    for (const ControlDescription& c : kAboutWindow.controls) stored.push_back(gbk_to_utf8(c.name));
    EXPECT_EQ(built, stored);
}

TEST(WindowBuilding, AWindowLoadedAgainIsBuiltAfresh) {
    QtRuntime runtime;
    runtime.load_window(kAboutWindow, nullptr, false);
    QPointer<BuiltWindow> first = runtime.window(kAboutWindow);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(runtime.window(kAboutWindow), nullptr);
    runtime.load_window(kAboutWindow, nullptr, false);
    ASSERT_NE(runtime.window(kAboutWindow), nullptr);
}

TEST(StartWindow, HasItsTitleClientAreaAndButtons) {
    QtRuntime runtime;
    runtime.load_startup_window(kStartWindow);
    BuiltWindow* window = runtime.window(kStartWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Lumivar");
    EXPECT_GE(window->width(), 744);
    EXPECT_GE(window->height(), 504);
    EXPECT_LE(window->width(), kStartWindow.width);
    EXPECT_LE(window->height(), kStartWindow.height);

    struct ButtonCase {
        std::string_view name;
        QRect place;
        const char* caption;
    };
    const ButtonCase buttons[] = {
        {start_controls::kAboutButton, QRect(696, 5, 48, 24), "关于"},
        {start_controls::kLessonButton, QRect(441, 472, 152, 32), "点击进入学习"},
    };
    for (const ButtonCase& expected : buttons) {
        auto* button = qobject_cast<QPushButton*>(window->control(expected.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), expected.place);
        EXPECT_EQ(button->text(), QString::fromUtf8(expected.caption));
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
    }
}

// Moving the focus with Tab visits exactly the start window's two buttons.
TEST(StartWindow, KeyboardFocusReachesOnlyItsTwoButtons) {
    QtRuntime runtime;
    runtime.load_startup_window(kStartWindow);
    BuiltWindow* window = runtime.window(kStartWindow);
    QApplication::setActiveWindow(window);
    std::set<QWidget*> reached;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        if (QApplication::focusWidget()) reached.insert(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, (std::set<QWidget*>{window->control(start_controls::kAboutButton), window->control(start_controls::kLessonButton)}));
}

TEST(LessonWindow, NoControlTakesTheFocus) {
    QtRuntime runtime;
    runtime.load_window(kLessonWindow, nullptr, false);
    BuiltWindow* window = runtime.window(kLessonWindow);
    QApplication::setActiveWindow(window);
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == nullptr || focus == window) << focus->objectName().toStdString();
    }
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

TEST(WindowBuilding, EveryWindowCarriesTheApplicationIcon) {
    QtRuntime runtime(application_icon());
    runtime.load_window(kAboutWindow, nullptr, false);
    const QIcon icon = runtime.window(kAboutWindow)->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage();
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_TRUE(image.hasAlphaChannel());
}

}  // namespace
}  // namespace viewer

namespace viewer {
namespace {

// The start picture as the toolkit decoded and stretched it before the run
// time made its pictures itself.
QImage start_picture_as_the_toolkit_made_it(QSize size) {
    return stretched_by_toolkit(media_item(MediaRole::start_screen_picture), size)
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels of the window, outside its controls, that differ from the start
// picture stretched over its client area in device pixels; -1 when the
// sizes differ.  A test run with a scale factor checks the device pixels.
int pixels_differing(BuiltWindow& window, QSize client) {
    const qreal ratio = window.devicePixelRatioF();
    const QImage expected = start_picture_as_the_toolkit_made_it(client * ratio);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != expected.size()) return -1;
    const auto& controls = window.description().controls;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool on_a_control = std::any_of(controls.begin(), controls.end(), [=](const ControlDescription& c) {
                return QRectF(c.left * ratio, c.top * ratio, c.width * ratio, c.height * ratio).contains(x, y);
            });
            if (!on_a_control && shown.pixel(x, y) != expected.pixel(x, y)) ++differing;
        }
    }
    return differing;
}

// Whether the picture comes decoded from the store's thread or is decoded
// when the handler asks, the window shows every pixel as before; a picture
// stretched twice, or drawn shifted or converted, differs somewhere.
TEST(StartWindow, ShowsItsPictureExactlyAsBeforeDecodedAheadOrNot) {
    const ClientSize client = client_size(kStartWindow);
    const PictureToDecode listed[] = {{media_item(MediaRole::start_screen_picture), true}};
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "decoded on request");
        QtRuntime runtime({}, {}, std::make_unique<PictureStore>(ahead ? listed : std::span<const PictureToDecode>()));
        runtime.load_startup_window(kStartWindow);
        BuiltWindow* window = runtime.window(kStartWindow);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(pixels_differing(*window, QSize(client.width, client.height)), 0);
    }
}

// A window manager may give the window another client size than it asked
// for, after it is on the screen (one grows it by its title bar's height
// when it moves it): the picture is stretched over the new client area,
// with no band of plain background at its edge, and back again.
TEST(StartWindow, ThePictureCoversTheClientAreaAtEverySizeTheWindowGets) {
    const ClientSize client = client_size(kStartWindow);
    const QSize stored(client.width, client.height);
    const QSize sizes[] = {stored + QSize(0, 19), stored + QSize(40, 0), stored - QSize(30, 20), stored};
    const PictureToDecode listed[] = {{media_item(MediaRole::start_screen_picture), true}};
    QtRuntime runtime({}, {}, std::make_unique<PictureStore>(listed));
    runtime.load_startup_window(kStartWindow);
    BuiltWindow* window = runtime.window(kStartWindow);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width() * 10000 + size.height());
        window->setFixedSize(size);
        ASSERT_EQ(window->size(), size);
        EXPECT_EQ(pixels_differing(*window, size), 0);
    }
}

// The icon waits for the start window's first frame; it must still come,
// to the start window as to every other.
TEST(StartWindow, GetsTheApplicationIconOnceItHasBeenPainted) {
    // Another test's run time has set it for the whole application already.
    QApplication::setWindowIcon(QIcon());
    QtRuntime runtime(application_icon());
    runtime.load_startup_window(kStartWindow);
    BuiltWindow* window = runtime.window(kStartWindow);
    EXPECT_TRUE(window->windowIcon().isNull()) << "the icon was loaded before the first frame";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(QTest::qWaitFor([window] { return !window->windowIcon().isNull(); }, 5000));
}

}  // namespace
}  // namespace viewer
