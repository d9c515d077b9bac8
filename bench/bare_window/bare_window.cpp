// The smallest Qt Widgets program that shows a window: one label, whose text is the
// first argument when there is one. The start benchmark starts it beside the program to
// show what any Qt window costs on this machine, in English and in Thai.

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("A bare Qt window"));
    label.show();
    return app.exec();
}
