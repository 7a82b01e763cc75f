// A yardstick for start-up: the least that Qt needs to show a window of the
// start window's client size with its two buttons, captions and font.
// With --opens, a click on a button opens an empty modal window of the size
// of the window that the same button of the program opens: the yardstick
// for opening a window.

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QPushButton>
#include <QWidget>

#include <cstring>

namespace {

void open_modal(QWidget* owner, QSize client) {
    auto* window = new QWidget(owner, Qt::Dialog);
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
    const bool opens = argc > 1 && std::strcmp(argv[1], "--opens") == 0;
    QApplication application(argc, argv);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(12);
    QApplication::setFont(font);
    QWidget window;
    window.setWindowTitle("buttons");
    window.setFixedSize(847, 533);
    window.move(50, 50);
    struct Button {
        const char* caption;
        QRect place;
        QSize opens;
    };
    const Button buttons[] = {
        {"关于", QRect(696, 5, 48, 24), QSize(454, 339)},
        {"点击进入学习", QRect(441, 472, 152, 32), QSize(853, 582)},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), &window);
        button->setGeometry(b.place);
        button->setAutoDefault(true);
        if (opens)
            QObject::connect(button, &QPushButton::clicked, &window,
                             [&window, size = b.opens] { open_modal(&window, size); });
    }
    window.show();
    return application.exec();
}
