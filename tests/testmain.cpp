#include "testrun.h"

#include <QApplication>

// The main of the test programs that drive widgets: one application object
// serves all their tests.
int main(int argc, char **argv)
{
    testrun::useOffscreenPlatform();
    QApplication app(argc, argv);
    return testrun::runAllTests(argc, argv);
}
