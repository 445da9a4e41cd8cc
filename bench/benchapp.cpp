#include "benchapp.h"

#include <QGuiApplication>

#include <algorithm>

void EnsureBenchApplication()
{
    if (QGuiApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "sonavia_bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * double(values.size() - 1) + 0.5))];
}
