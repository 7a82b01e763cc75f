// Each window as the Qt run time builds it, drawn on the offscreen platform
// and compared pixel for pixel with a reference picture that was looked at
// by eye when it was made.  Every stored value that shows (a control's
// place and size, the client area, alignments, colours, fonts, captions)
// changes some pixel, without the tests restating the tables.
//
// The backdrop pictures are left out: their pixels belong to the JPEG
// decoder and the stretching, which have tests of their own, and would tie
// the references to one decoder.  The GIF pictures of the About window stay.
//
// With VIEWER_UPDATE_REFERENCES=1 the test writes fresh references into the
// source tree instead of comparing.

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <string>

#include "windows/windows.h"
#include "runtime/qt/controls.h"
#include "runtime/qt/qt_runtime.h"

namespace viewer {
namespace {

const QString kReferenceDir = QStringLiteral(VIEWER_SOURCE_DIR "/tests/rendered/");

bool updating_references() {
    return qEnvironmentVariableIntValue("VIEWER_UPDATE_REFERENCES") == 1;
}

// The style is fixed so that a desktop theme installed on the machine
// cannot change how buttons are drawn.
class RenderedWindows : public testing::Test {
protected:
    static void SetUpTestSuite() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
};

QImage render(QWidget* window) {
    const QPixmap pixmap = window->grab();
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares with the reference of that name.  A mismatch leaves the fresh
// render and a map of the differing pixels in the working directory.
void expect_matches_reference(const QImage& rendered, const QString& name) {
    const QString reference_path = kReferenceDir + name + ".png";
    if (updating_references()) {
        ASSERT_TRUE(rendered.save(reference_path, "PNG")) << reference_path.toStdString();
        return;
    }
    QImage reference;
    ASSERT_TRUE(reference.load(reference_path, "PNG"))
        << reference_path.toStdString() << " is missing; VIEWER_UPDATE_REFERENCES=1 makes it";
    reference = reference.convertToFormat(QImage::Format_RGB32);
    const QString fresh_path = QDir::current().absoluteFilePath(name + "-rendered.png");
    if (rendered.size() != reference.size()) {
        rendered.save(fresh_path, "PNG");
        ADD_FAILURE() << name.toStdString() << ": rendered " << rendered.width() << "x" << rendered.height()
                      << ", reference " << reference.width() << "x" << reference.height() << "; see "
                      << fresh_path.toStdString();
        return;
    }
    QImage differences(rendered.size(), QImage::Format_RGB32);
    differences.fill(Qt::white);
    int differing = 0;
    QRect where;
    for (int y = 0; y < rendered.height(); ++y) {
        for (int x = 0; x < rendered.width(); ++x) {
            if (rendered.pixel(x, y) == reference.pixel(x, y)) continue;
            ++differing;
            where |= QRect(x, y, 1, 1);
            differences.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    if (differing == 0) return;
    const QString differences_path = QDir::current().absoluteFilePath(name + "-differences.png");
    rendered.save(fresh_path, "PNG");
    differences.save(differences_path, "PNG");
    ADD_FAILURE() << name.toStdString() << ": " << differing << " pixels differ within (" << where.x() << ", "
                  << where.y() << ") " << where.width() << "x" << where.height() << "; see "
                  << fresh_path.toStdString() << " and " << differences_path.toStdString();
}

BuiltWindow* without_backdrop(BuiltWindow* window) {
    window->set_background(QImage());
    return window;
}

TEST_F(RenderedWindows, StartWindow) {
    QtRuntime runtime;
    runtime.load_startup_window(kStartWindow);
    expect_matches_reference(render(without_backdrop(runtime.window(kStartWindow))), "start-window");
}

TEST_F(RenderedWindows, LessonWindow) {
    QtRuntime runtime;
    runtime.load_window(kLessonWindow, nullptr, false);
    expect_matches_reference(render(without_backdrop(runtime.window(kLessonWindow))), "lesson-window");
}

// The About window twice: its link at rest, and with the pointer over it.
TEST_F(RenderedWindows, AboutWindowWithItsLinkAtRestAndUnderThePointer) {
    QtRuntime runtime;
    runtime.load_window(kAboutWindow, nullptr, false);
    BuiltWindow* window = without_backdrop(runtime.window(kAboutWindow));
    expect_matches_reference(render(window), "about-window");

    const QList<HyperlinkBox*> links = window->findChildren<HyperlinkBox*>();
    ASSERT_EQ(links.size(), 1);
    HyperlinkBox* link = links.front();
    const QPointF inside = QRectF(link->rect()).center();
    QEnterEvent enter(inside, link->mapTo(window, inside), link->mapToGlobal(inside));
    QApplication::sendEvent(link, &enter);
    expect_matches_reference(render(window), "about-window-link-under-pointer");
}

}  // namespace
}  // namespace viewer
