// The four control kinds as the Qt run time draws them and lets the user use
// them, checked on the pixels of built windows where pixels are the behaviour.

#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <span>
#include <vector>

#include "tests/fixtures.h"
#include "windows/windows.h"
#include "runtime/gbk.h"
#include "runtime/qt/controls.h"
#include "runtime/qt/fonts.h"
#include "runtime/qt/qt_runtime.h"

namespace viewer {
namespace {

using namespace literals;

QImage grab(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A background in which neighbouring pixels differ, so that any paint over it shows.
QImage patterned(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x + y) * 29 + 64) % 256));
    return picture;
}

// The About window as its created handler leaves it, over a patterned background.
BuiltWindow* about_window(QtRuntime& runtime) {
    runtime.load_window(kAboutWindow, nullptr, false);
    BuiltWindow* window = runtime.window(kAboutWindow);
    window->set_background(patterned(window->size()));
    return window;
}

// The pixels of the window that change when the control is hidden.
std::vector<QPoint> painted_by(BuiltWindow* window, QWidget* control) {
    const QImage shown = grab(window);
    control->hide();
    const QImage hidden = grab(window);
    control->show();
    std::vector<QPoint> changed;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != hidden.pixel(x, y)) changed.emplace_back(x, y);
    return changed;
}

// Text is cut at the label's edge: nothing of 透明标签5's long caption lands
// outside its 59 pixels, so the hyperlink box 18 pixels further right is untouched.
TEST(TransparentLabel, TextIsCutAtTheLabelsRectangle) {
    QtRuntime runtime;
    BuiltWindow* window = about_window(runtime);
    QWidget* label = window->control(about_controls::kSupportLabel);
    const QRect place = label->geometry();
    const std::vector<QPoint> changed = painted_by(window, label);
    ASSERT_FALSE(changed.empty());
    int rightmost = 0;
    for (const QPoint& p : changed) {
        EXPECT_TRUE(place.contains(p)) << p.x() << "," << p.y();
        rightmost = std::max(rightmost, p.x());
    }
    // The fourth character runs into the edge: the text is cut, not dropped or shortened.
    EXPECT_GE(rightmost, place.right() - 3);
}

// A transparent label paints its letters and nothing else: the blanks in the
// middle of 透明标签3's caption leave the background as it was.
TEST(TransparentLabel, BackgroundShowsBetweenTheLetters) {
    QtRuntime runtime;
    BuiltWindow* window = about_window(runtime);
    QWidget* label = window->control(about_controls::kRightsHolderLabel);
    const QRect place = label->geometry();
    const std::vector<QPoint> changed = painted_by(window, label);
    ASSERT_FALSE(changed.empty());
    EXPECT_LT(changed.size(), std::size_t(place.width() * place.height() / 3));

    // The caption is set against the right edge, with four blanks in its middle.
    const QString caption = QString::fromStdString(
        gbk_to_utf8(settings_of<TransparentLabelSettings>(kAboutWindow, about_controls::kRightsHolderLabel).caption));
    const qsizetype blanks = caption.indexOf("    ");
    ASSERT_GT(blanks, 0);
    const QFontMetrics metrics(label->font());
    const int start = place.left() + place.width() - metrics.horizontalAdvance(caption);
    const int blanks_from = start + metrics.horizontalAdvance(caption.left(blanks));
    const int blanks_to = start + metrics.horizontalAdvance(caption.left(blanks + 4));
    ASSERT_GT(blanks_to - blanks_from, 8);
    for (const QPoint& p : changed) EXPECT_FALSE(p.x() > blanks_from + 1 && p.x() < blanks_to - 1) << p.x();
    int left_of_blanks = 0;
    int right_of_blanks = 0;
    for (const QPoint& p : changed) (p.x() < blanks_from ? left_of_blanks : right_of_blanks)++;
    EXPECT_GT(left_of_blanks, 0);
    EXPECT_GT(right_of_blanks, 0);
}

void count_click(Runtime&);
void count_hidden_click(Runtime&);
void count_disabled_click(Runtime&);

constexpr TransparentLabelSettings kRedLabel{
    .format_version = 1, .horizontal_alignment = Alignment::left, .text_colour = ColourWord{0x000000FF},
    .word3 = 0, .word4 = 1, .word_wrap = 1, .font = &shared_fonts::kSongTi16, .caption = "第二课第三课"_gbk,
};

constexpr HyperlinkBoxSettings kLinkWithTarget{
    .format_version = 1,
    .horizontal_alignment = Alignment::left,
    .link_colour1 = ColourWord{0x00FF0000},
    .link_colour2 = ColourWord{0x00000080},
    .link_colour3 = ColourWord{0x00A85E33},
    .background_colour = kDefaultColour,
    .word6 = 5,
    .font = nullptr,
    .caption = ""_gbk,
    .link_text = "help"_gbk,
    .link_target = "https://lumivar.example/help"_gbk,
};

constexpr std::string_view kShownButton = "按钮1"_gbk;
constexpr std::string_view kRedLabelName = "透明标签1"_gbk;

// One button of each state that must not be reachable, beside one that is,
// then a red label and a hyperlink box with a target.
constexpr ControlDescription kProbeControls[] = {
    //name             left top width height visible disabled tab_stop clicked               settings
    {kShownButton,      10,  10,  80,  30,   true,   false,   true,    count_click,          centred_button("关于"_gbk)},
    {"按钮2"_gbk,       10,  50,  80,  30,   false,  false,   true,    count_hidden_click,   centred_button("第二课"_gbk)},
    {"按钮3"_gbk,       10,  90,  80,  30,   true,   true,    true,    count_disabled_click, centred_button("第三课"_gbk)},
    {kRedLabelName,    120,  10, 120,  40,   true,   false,   false,   nullptr,              kRedLabel},
    {"超级链接框1"_gbk, 120,  60, 200,  24,   true,   false,   false,   nullptr,              kLinkWithTarget},
};

const WindowDescription kProbeWindow = [] {
    WindowDescription probe = kAboutWindow;
    probe.controls = kProbeControls;
    probe.created = nullptr;
    return probe;
}();

struct Clicks {
    int visible = 0;
    int hidden = 0;
    int disabled = 0;
};
Clicks g_clicks;

void count_click(Runtime&) { ++g_clicks.visible; }
void count_hidden_click(Runtime&) { ++g_clicks.hidden; }
void count_disabled_click(Runtime&) { ++g_clicks.disabled; }

BuiltWindow* probe_window(QtRuntime& runtime) {
    g_clicks = {};
    runtime.load_window(kProbeWindow, nullptr, false);
    BuiltWindow* window = runtime.window(kProbeWindow);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    return window;
}

QPoint centre_of(const ControlDescription& c) {
    return {c.left + c.width / 2, c.top + c.height / 2};
}

// The red label's word is 0x000000FF: red in the lowest byte.  Read the other
// way round it would be blue.
TEST(TransparentLabel, RedColourWordPaintsRed) {
    QtRuntime runtime;
    BuiltWindow* window = probe_window(runtime);
    QImage white(window->size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    window->set_background(white);
    const QImage pixels = grab(window);
    const QRect place = window->control(kRedLabelName)->geometry();
    int red = 0;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ++red;
            EXPECT_LE(qBlue(p), qRed(p)) << x << "," << y;
        }
    }
    EXPECT_GT(red, 20);
}

// Clicks go through the window, as the user's do, so that hidden controls are
// found (or not) by where they lie.
TEST(CommonFlags, HiddenAndDisabledButtonsTakeNoClick) {
    QtRuntime runtime;
    BuiltWindow* window = probe_window(runtime);
    for (const ControlDescription& c : std::span(kProbeControls).first(3))
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre_of(c));
    EXPECT_EQ(g_clicks.visible, 1);
    EXPECT_EQ(g_clicks.hidden, 0);
    EXPECT_EQ(g_clicks.disabled, 0);
}

TEST(CommonFlags, HiddenAndDisabledButtonsTakeNoFocus) {
    QtRuntime runtime;
    BuiltWindow* window = probe_window(runtime);
    std::set<QWidget*> reached;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        if (QApplication::focusWidget() != nullptr) reached.insert(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, std::set<QWidget*>{window->control(kShownButton)});
}

TEST(Button, SpaceOrEnterOnTheFocusedButtonClicksIt) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QtRuntime runtime;
        BuiltWindow* window = probe_window(runtime);
        QWidget* button = window->control(kShownButton);
        QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, key);
        EXPECT_EQ(g_clicks.visible, 1) << key;
    }
}

// Records every URL handed to the desktop's URL handler.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder() {
        for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override {
        for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    }

    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }

private:
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file"};
};

TEST(HyperlinkBox, ClickOpensTheTargetThroughTheDesktop) {
    QtRuntime runtime;
    UrlRecorder recorder;
    BuiltWindow* window = probe_window(runtime);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre_of(kProbeControls[4]));
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0], QUrl("https://lumivar.example/help"));
}

TEST(HyperlinkBox, ClickWithAnEmptyTargetOpensNothing) {
    QtRuntime runtime;
    UrlRecorder recorder;
    BuiltWindow* window = about_window(runtime);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect place = window->control(about_controls::kSupportLink)->geometry();
    for (const QPoint at : {place.center(), place.topLeft() + QPoint(40, 12), place.topLeft() + QPoint(2, 2)})
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(recorder.opened.empty());
}

// The About window's box has an empty caption, so it shows its link text,
// four blanks and then the address, in the first link colour, blue.
TEST(HyperlinkBox, EmptyCaptionShowsTheLinkTextInBlue) {
    QtRuntime runtime;
    BuiltWindow* window = about_window(runtime);
    QWidget* box = window->control(about_controls::kSupportLink);
    const QRect place = box->geometry();
    std::vector<QPoint> changed = painted_by(window, box);
    ASSERT_FALSE(changed.empty());
    int first = place.right();
    int last = place.left();
    for (const QPoint& p : changed) {
        EXPECT_TRUE(place.contains(p));
        first = std::min(first, p.x());
        last = std::max(last, p.x());
    }
    const QString link_text = QString::fromStdString(
        gbk_to_utf8(settings_of<HyperlinkBoxSettings>(kAboutWindow, about_controls::kSupportLink).link_text));
    ASSERT_TRUE(link_text.startsWith("    "));
    const QFontMetrics metrics(box->font());
    EXPECT_NEAR(first - place.left(), metrics.horizontalAdvance("    "), 3);
    EXPECT_NEAR(last - first + 1, metrics.horizontalAdvance(link_text.trimmed()), 4);

    QImage white(window->size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    window->set_background(white);
    const QImage pixels = grab(window);
    int blue = 0;
    for (const QPoint& p : changed) {
        const QRgb c = pixels.pixel(p);
        if (qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80) ++blue;
        EXPECT_LE(qRed(c), qBlue(c));
    }
    EXPECT_GT(blue, 20);
}

// A picture whose four quarters are pure white, 0x00FEFFFF, marked transparent
// by the picture itself, and green.
QImage keyed_fixture(QSize size) {
    QImage picture(size, QImage::Format_ARGB32);
    const int half_w = size.width() / 2;
    const int half_h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            QRgb p = x < half_w ? (y < half_h ? qRgb(255, 255, 255) : qRgb(255, 255, 254))
                                : (y < half_h ? qRgba(200, 0, 0, 0) : qRgb(0, 160, 0));
            picture.setPixel(x, y, p);
        }
    }
    return picture;
}

TEST(PictureButton, WhiteAndFileTransparentPixelsLetTheBackgroundShow) {
    QtRuntime runtime;
    BuiltWindow* window = about_window(runtime);
    auto* button = qobject_cast<PictureButton*>(window->control(about_controls::kBanner));
    ASSERT_NE(button, nullptr);
    const QRect place = button->geometry();
    button->set_picture(keyed_fixture(place.size()));
    const QImage shown = grab(window);
    button->hide();
    const QImage background = grab(window);

    const int half_w = place.width() / 2;
    const int half_h = place.height() / 2;
    for (int y = 0; y < place.height(); ++y) {
        for (int x = 0; x < place.width(); ++x) {
            const QPoint at = place.topLeft() + QPoint(x, y);
            const QRgb expected = x < half_w ? (y < half_h ? background.pixel(at) : qRgb(255, 255, 254))
                                             : (y < half_h ? background.pixel(at) : qRgb(0, 160, 0));
            ASSERT_EQ(shown.pixel(at), expected) << x << "," << y;
        }
    }
}

// A picture 15 pixels wider than its button, opaque only in its columns 9 to
// 115, like the About badge: every opaque column must land on the button.
TEST(PictureButton, AWiderPictureIsCentredSoItsOpaqueColumnsAllShow) {
    QtRuntime runtime;
    BuiltWindow* window = about_window(runtime);
    auto* button = qobject_cast<PictureButton*>(window->control(about_controls::kBadge));
    ASSERT_NE(button, nullptr);
    const QRect place = button->geometry();
    QImage badge(place.width() + 15, place.height(), QImage::Format_RGB32);
    badge.fill(Qt::white);
    for (int x = 9; x <= 115; ++x)
        for (int y = 10; y < 50; ++y) badge.setPixel(x, y, qRgb(0, 0, x));
    button->set_picture(badge);
    const QImage shown = grab(window);

    std::set<int> columns_seen;
    for (int y = place.top() + 10; y < place.top() + 50; ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if (qRed(shown.pixel(x, y)) == 0 && qGreen(shown.pixel(x, y)) == 0)
                columns_seen.insert(qBlue(shown.pixel(x, y)));
    std::set<int> all_opaque;
    for (int x = 9; x <= 115; ++x) all_opaque.insert(x);
    EXPECT_EQ(columns_seen, all_opaque);
}

TEST(PictureButton, ANewPictureReplacesTheEarlierOne) {
    QtRuntime runtime;
    BuiltWindow* window = about_window(runtime);
    auto* button = qobject_cast<PictureButton*>(window->control(about_controls::kBanner));
    const QRect place = button->geometry();
    QImage green(place.size(), QImage::Format_RGB32);
    green.fill(qRgb(0, 160, 0));
    button->set_picture(green);
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(qRgb(160, 0, 0));
    button->set_picture(small);
    const QImage shown = grab(window);
    button->hide();
    const QImage background = grab(window);
    EXPECT_EQ(shown.pixel(place.center()), qRgb(160, 0, 0));
    EXPECT_EQ(shown.pixel(place.topLeft()), background.pixel(place.topLeft()));
    EXPECT_EQ(shown.pixel(place.bottomRight()), background.pixel(place.bottomRight()));
}

// The faces that stand in keep the record's height and weight.
TEST(Fonts, LabelsUseStandInFacesAtTheirStoredSizeAndWeight) {
    QtRuntime runtime;
    BuiltWindow* window = about_window(runtime);
    struct Case {
        std::string_view label;
        const char* family;
        int pixels;
        bool bold;
    };
    const Case cases[] = {
        {about_controls::kSupportLabel, "Noto Serif CJK SC", 16, false},
        {about_controls::kCopyrightLabel, "Liberation Sans", 16, true},
        {about_controls::kRightsHolderLabel, "Noto Sans CJK SC", 21, true},
    };
    for (const Case& c : cases) {
        const QFontInfo info(window->control(c.label)->font());
        EXPECT_EQ(info.family(), c.family) << gbk_to_utf8(c.label);
        EXPECT_EQ(info.pixelSize(), c.pixels) << gbk_to_utf8(c.label);
        EXPECT_EQ(info.bold(), c.bold) << gbk_to_utf8(c.label);
    }
}

// A negative record height is the em, what Qt calls the pixel size; a positive
// one is the whole cell, ascent plus descent, which is taller than the em.
TEST(Fonts, NegativeHeightIsTheEmAndPositiveTheWholeCell) {
    QtRuntime runtime;
    struct Case {
        std::int32_t height;
        int pixel_size;   // 0: not checked
        int cell_height;  // 0: not checked
    };
    const Case cases[] = {{-16, 16, 0}, {-21, 21, 0}, {24, 0, 24}, {40, 0, 40}};
    for (const Case& c : cases) {
        FontRecord record = shared_fonts::kSongTi16;
        record.height = c.height;
        const QFont font = make_font(&record);
        if (c.pixel_size != 0) {
            EXPECT_EQ(QFontInfo(font).pixelSize(), c.pixel_size) << c.height;
        }
        if (c.cell_height != 0) {
            EXPECT_NEAR(QFontMetrics(font).height(), c.cell_height, 1) << c.height;
        }
    }
}

QImage drawn(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage image(metrics.height() * 2, metrics.height() * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, metrics.ascent(), text);
    return image;
}

bool has_ink(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

// A face without Chinese glyphs draws the same empty box for every character:
// each character of each Chinese caption must draw with ink, differently from
// the others and from a character no font has.
TEST(Fonts, ChineseCaptionsDrawRealGlyphs) {
    QtRuntime runtime;
    runtime.load_window(kAboutWindow, nullptr, false);
    runtime.load_window(kLessonWindow, nullptr, false);
    struct Case {
        QWidget* control;
        const char* caption;
    };
    const Case cases[] = {
        {runtime.window(kAboutWindow)->control(about_controls::kRightsHolderLabel), "版权所有星忆学苑"},
        {runtime.window(kAboutWindow)->control(about_controls::kSupportLabel), "客服邮箱"},
        {runtime.window(kLessonWindow)->control(lesson_controls::kLesson2Button), "第二课"},
    };
    for (const Case& c : cases) {
        const QFont font = c.control->font();
        const QImage missing = drawn(font, QString(QChar(0xE000)));
        std::vector<QImage> glyphs;
        for (const QChar ch : QString::fromUtf8(c.caption)) {
            const QImage glyph = drawn(font, QString(ch));
            EXPECT_TRUE(has_ink(glyph)) << QString(ch).toStdString();
            EXPECT_NE(glyph, missing) << QString(ch).toStdString();
            for (const QImage& earlier : glyphs) EXPECT_NE(glyph, earlier) << QString(ch).toStdString();
            glyphs.push_back(glyph);
        }
    }
}

}  // namespace
}  // namespace viewer

#include "control_kinds_test.moc"
