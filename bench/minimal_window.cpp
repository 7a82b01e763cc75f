// The yardstick for the program's start-up and memory: the least that Qt
// needs to show one empty window with the start window's client size.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal");
    window.setFixedSize(847, 533);
    window.move(50, 50);
    window.show();
    return application.exec();
}
