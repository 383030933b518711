// The floor of the startup benchmark: a bare Qt window of a given client size, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setWindowTitle("Bare");
    window.setFixedSize(argc > 2 ? QString(argv[1]).toInt() : 249,
                        argc > 2 ? QString(argv[2]).toInt() : 156);
    window.show();
    return application.exec();
}
