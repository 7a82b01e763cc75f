// The pictures the run time makes once per run on a thread of their own:
// the same pixels as the toolkit made them before, whichever thread makes
// them and whenever they are asked for.

#include <QBuffer>
#include <QImageReader>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "resources/media.h"
#include "runtime/qt/picture_decoder.h"
#include "runtime/qt/picture_store.h"
#include "runtime/window_frame.h"
#include "tests/toolkit_pictures.h"
#include "windows/windows.h"

namespace viewer {
namespace {

// How a window's picture was made before the store.
QImage made_by_toolkit(MediaBytes bytes, QSize stretched_to) {
    return stretched_by_toolkit(bytes, stretched_to);
}

QSize client_of(const WindowDescription& window) {
    const ClientSize client = client_size(window);
    return {client.width, client.height};
}

struct Fixture {
    PictureRequest start{media_item(MediaRole::start_screen_picture), client_of(kStartWindow), false};
    PictureRequest lesson{media_item(MediaRole::lesson_page_picture), client_of(kLessonWindow), true};
    PictureRequest banner{media_item(MediaRole::about_banner_picture), QSize(), true};
    QImage start_expected = made_by_toolkit(start.bytes, start.stretched_to);
    QImage lesson_expected = made_by_toolkit(lesson.bytes, lesson.stretched_to);
    // GIF pictures are decoded as they always were.
    QImage banner_expected = decode_picture(banner.bytes);
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// A race between the thread and the window asking for the same picture, or
// a picture served before it is whole, shows as different pixels; asking
// in every order, from stores that have or have not released their later
// pictures, meets the thread at every stage.
TEST(PictureStore, PicturesMatchTheToolkitsWhicheverThreadMakesThemAndWhenever) {
    const Fixture& f = fixture();
    ASSERT_FALSE(f.start_expected.isNull());
    ASSERT_FALSE(f.lesson_expected.isNull());
    ASSERT_FALSE(f.banner_expected.isNull());
    const std::pair<const PictureRequest*, const QImage*> wanted[] = {
        {&f.start, &f.start_expected}, {&f.lesson, &f.lesson_expected}, {&f.banner, &f.banner_expected}};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        PictureStore store({f.start, f.lesson, f.banner});
        if (round % 3 == 1) store.release_later();
        for (int i = 0; i < 3; ++i) {
            const auto& [request, expected] = wanted[round % 2 ? 2 - i : i];
            if (round % 3 == 2 && i == 1) store.release_later();
            const QImage shown = store.picture(*request);
            EXPECT_EQ(shown.size(), expected->size());
            EXPECT_TRUE(shown == *expected);
        }
    }
}

// Each fresh build of a window asks again; the store hands out the picture
// it made, not a new one, and makes afresh what it was not asked to warm.
TEST(PictureStore, AWarmedPictureIsMadeOnceAndAnyOtherEachTime) {
    const Fixture& f = fixture();
    PictureStore store({f.start});
    const QImage first = store.picture(f.start);
    const QImage second = store.picture(f.start);
    EXPECT_EQ(first.constBits(), second.constBits());

    // The same bytes stretched to another size are another picture.
    const PictureRequest other{f.start.bytes, QSize(400, 300), false};
    const QImage third = store.picture(other);
    const QImage fourth = store.picture(other);
    EXPECT_EQ(third.size(), QSize(400, 300));
    EXPECT_NE(third.constBits(), fourth.constBits());
    EXPECT_TRUE(third == made_by_toolkit(other.bytes, other.stretched_to));
}

// Stopping drops what the thread has not begun; the window then makes it
// itself, and the pictures that are not pictures stay null.
TEST(PictureStore, AfterStoppingPicturesAreStillMadeAndBrokenBytesGiveNone) {
    const Fixture& f = fixture();
    const std::uint8_t not_a_picture[] = {0xFF, 0xD8, 0xFF, 0xD9};
    const PictureRequest broken{not_a_picture, QSize(10, 10), false};
    PictureStore store({f.lesson, broken});
    store.stop();
    EXPECT_TRUE(store.picture(f.lesson) == f.lesson_expected);
    EXPECT_TRUE(store.picture(broken).isNull());
}

// The window manager's frame is known only once the first window is built,
// after the picture has been decoded: the picture still ends up stretched
// over the real client area, and is kept at that size.
TEST(PictureStore, AWarmedPictureFollowsTheFrameReportedLater) {
    const Fixture& f = fixture();
    PictureRequest warmed = f.start;
    warmed.stretched_over = &kStartWindow;
    PictureStore store({warmed});
    const FrameExtents frame{.left = 1, .right = 1, .top = 20, .bottom = 1};
    store.set_frame(frame);
    const ClientSize client = client_size(kStartWindow, frame);
    const PictureRequest asked{warmed.bytes, QSize(client.width, client.height), false};
    const QImage first = store.picture(asked);
    EXPECT_TRUE(first == made_by_toolkit(asked.bytes, asked.stretched_to));
    EXPECT_EQ(first.constBits(), store.picture(asked).constBits());
}

// The toolkit stretches big pictures on its pool threads and waits for them;
// a store that kept a pool thread while it waits for the first paint or for
// the frame would hang that stretch wherever the pool has one thread.
TEST(PictureStore, GivesThePoolThreadBackWhileNothingIsReadyToMake) {
    const Fixture& f = fixture();
    PictureRequest waits_for_frame = f.start;
    waits_for_frame.stretched_over = &kStartWindow;
    PictureStore store({waits_for_frame, f.lesson});
    QThreadPool* pool = QThreadPool::globalInstance();
    EXPECT_TRUE(QTest::qWaitFor([pool] { return pool->activeThreadCount() == 0; }, 10000));
}

}  // namespace
}  // namespace viewer
