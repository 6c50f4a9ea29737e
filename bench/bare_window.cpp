// The yardstick for start-up time and memory: a Qt window with one label, built like the
// program (same libraries, style and build type), and nothing else.

#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget root;
    root.setWindowTitle(QStringLiteral("Bare window"));
    auto *layout = new QVBoxLayout(&root);
    layout->addWidget(new QLabel(QStringLiteral("Daily Tallyrow")));
    root.show();
    return application.exec();
}
