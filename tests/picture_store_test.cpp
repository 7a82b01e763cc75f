// The pictures the run time decodes once per run on a thread of its own:
// the same pixels as the toolkit made them before, whichever thread decodes
// them and whenever they are asked for.

#include <gtest/gtest.h>

#include "resources/media.h"
#include "runtime/qt/picture_decoder.h"
#include "runtime/qt/picture_store.h"
#include "runtime/window_frame.h"
#include "tests/toolkit_pictures.h"
#include "windows/windows.h"

namespace viewer {
namespace {

QSize client_of(const WindowDescription& window) {
    const ClientSize client = client_size(window);
    return {client.width, client.height};
}

struct Wanted {
    MediaBytes bytes;
    QSize size;  // empty: the picture as decoded
    QImage expected;
};

struct Fixture {
    const PictureToDecode start{media_item(MediaRole::start_screen_picture), true};
    const PictureToDecode lesson{media_item(MediaRole::lesson_page_picture), false};
    const PictureToDecode banner{media_item(MediaRole::about_banner_picture), false};
    const Wanted wanted[3] = {
        {start.bytes, client_of(kStartWindow), stretched_by_toolkit(start.bytes, client_of(kStartWindow))},
        {lesson.bytes, client_of(kLessonWindow), stretched_by_toolkit(lesson.bytes, client_of(kLessonWindow))},
        // GIF pictures are decoded as they always were.
        {banner.bytes, QSize(), decode_picture(banner.bytes)},
    };
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

QImage ask(PictureStore& store, const Wanted& wanted) {
    return wanted.size.isEmpty() ? store.decoded(wanted.bytes) : store.stretched(wanted.bytes, wanted.size);
}

// A race between the thread and the window asking for the same picture, or
// a picture served before it is whole, shows as different pixels; asking
// in every order, from stores that have or have not released their later
// pictures, meets the thread at every stage.
TEST(PictureStore, PicturesMatchTheToolkitsWhicheverThreadDecodesThemAndWhenever) {
    const Fixture& f = fixture();
    for (const Wanted& wanted : f.wanted) ASSERT_FALSE(wanted.expected.isNull());
    const PictureToDecode listed[] = {f.start, f.lesson, f.banner};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        PictureStore store(listed);
        if (round % 3 == 1) store.release_later();
        for (int i = 0; i < 3; ++i) {
            const Wanted& wanted = f.wanted[round % 2 ? 2 - i : i];
            if (round % 3 == 2 && i == 1) store.release_later();
            const QImage shown = ask(store, wanted);
            EXPECT_EQ(shown.size(), wanted.expected.size());
            EXPECT_TRUE(shown == wanted.expected);
        }
    }
}

// A listed picture is decoded once, whatever size it is stretched to; bytes
// that were not listed are decoded afresh each time.
TEST(PictureStore, AListedPictureIsDecodedOnceAndAnyOtherEachTime) {
    const Fixture& f = fixture();
    const PictureToDecode listed[] = {f.start};
    PictureStore store(listed);
    const QImage decoded = store.decoded(f.start.bytes);
    const QSize sizes[] = {client_of(kStartWindow), QSize(400, 300), client_of(kStartWindow) * 2};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        EXPECT_TRUE(store.stretched(f.start.bytes, size) == stretched_by_toolkit(f.start.bytes, size));
        EXPECT_EQ(store.decoded(f.start.bytes).constBits(), decoded.constBits());
    }
    EXPECT_NE(store.decoded(f.lesson.bytes).constBits(), store.decoded(f.lesson.bytes).constBits());
}

// Stopping drops what the thread has not begun; the window then decodes it
// itself, and the pictures that are not pictures stay null.
TEST(PictureStore, AfterStoppingPicturesAreStillMadeAndBrokenBytesGiveNone) {
    const Fixture& f = fixture();
    const std::uint8_t not_a_picture[] = {0xFF, 0xD8, 0xFF, 0xD9};
    const PictureToDecode listed[] = {f.lesson, {not_a_picture, true}};
    PictureStore store(listed);
    store.stop();
    EXPECT_TRUE(store.stretched(f.lesson.bytes, f.wanted[1].size) == f.wanted[1].expected);
    EXPECT_TRUE(store.stretched(not_a_picture, QSize(10, 10)).isNull());
    EXPECT_TRUE(store.decoded(not_a_picture).isNull());
}

}  // namespace
}  // namespace viewer
