#include "testrun.h"

#include <QGuiApplication>

// The main of the test programs that link no Qt Widgets (src/CMakeLists.txt,
// "No widgets:"): score layout and painting need fonts and images, so a GUI
// application object, which needs no widgets.
int main(int argc, char **argv)
{
    testrun::useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    return testrun::runAllTests(argc, argv);
}
