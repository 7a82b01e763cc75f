// A yardstick for start-up: the least that Qt needs to show a window of the
// start window's client size with its two buttons, captions and font.
// With --opens, a click on a button opens an empty modal window of the size
// of the window that the same button of the program opens: the yardstick
// for opening a window.  With --opens-with-buttons, the window that the
// lesson button opens holds the lesson window's nine disabled buttons too.

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPushButton>
#include <QWidget>

#include <cstring>

namespace {

struct Button {
    const char* caption;
    QRect place;
};

// The lesson window's buttons for the lessons that follow.
const Button kLessonButtons[] = {
    {"第十课", QRect(39, 449, 56, 32)}, {"第九课", QRect(39, 401, 56, 32)}, {"第八课", QRect(39, 355, 56, 32)},
    {"第七课", QRect(39, 307, 56, 32)}, {"第六课", QRect(39, 259, 56, 32)}, {"第5课", QRect(39, 211, 56, 32)},
    {"第四课", QRect(39, 163, 56, 32)}, {"第三课", QRect(39, 123, 56, 32)}, {"第二课", QRect(39, 83, 56, 32)},
};

void open_modal(QWidget* owner, QSize client, bool with_buttons) {
    auto* window = new QWidget(owner, Qt::Dialog);
    if (with_buttons) {
        for (const Button& b : kLessonButtons) {
            auto* button = new QPushButton(QString::fromUtf8(b.caption), window);
            button->setGeometry(b.place);
            button->setEnabled(false);
        }
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowTitle("opened");
    window->setFixedSize(client);
    window->move(50, 50);
    window->show();
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const bool with_buttons = argc > 1 && std::strcmp(argv[1], "--opens-with-buttons") == 0;
    const bool opens = with_buttons || (argc > 1 && std::strcmp(argv[1], "--opens") == 0);
    QApplication application(argc, argv);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(12);
    QApplication::setFont(font);
    QWidget window;
    window.setWindowTitle("buttons");
    window.setFixedSize(847, 533);
    window.move(50, 50);
    struct Opener {
        Button button;
        QSize opens;
        bool opens_lesson;
    };
    const Opener openers[] = {
        {{"关于", QRect(696, 5, 48, 24)}, QSize(454, 339), false},
        {{"点击进入学习", QRect(441, 472, 152, 32)}, QSize(853, 582), true},
    };
    for (const Opener& o : openers) {
        auto* button = new QPushButton(QString::fromUtf8(o.button.caption), &window);
        button->setGeometry(o.button.place);
        button->setAutoDefault(true);
        if (opens)
            QObject::connect(button, &QPushButton::clicked, &window,
                             [&window, size = o.opens, buttons = with_buttons && o.opens_lesson] {
                                 open_modal(&window, size, buttons);
                             });
    }
    window.show();
    return application.exec();
}
