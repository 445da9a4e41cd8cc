#include "scoreeditor/forms/scoreformservices.h"

#include <algorithm>
#include <cmath>

TScoreFormHost::~TScoreFormHost() = default;

bool BuildPageZoomFactors(int viewWidth, int viewHeight, double pageWidth, double pageHeight, TPageZoomTable &table)
{
    if (viewWidth <= 0 || viewHeight <= 0 || !(pageWidth > 0) || !(pageHeight > 0))
        return false;
    // The page with a margin of 30 pixels at the printed size.
    const double fitW = viewWidth / (pageWidth + 30), fitH = viewHeight / (pageHeight + 30);
    const double fitMin = std::min(fitW, fitH), fitMax = std::max(fitW, fitH);
    static constexpr std::array<double, 8> Above = {1.5, 2, 3, 5, 8, 12, 16, 20};
    std::array<double, TPageZoomTable::Count> f{};
    f[0] = fitMin;
    f[1] = fitMax / 1.3;
    f[2] = fitMax;
    for (size_t i = 0; i < Above.size(); ++i)
        f[i + 3] = fitMax * Above[i];
    if (f[0] > f[1])
        std::swap(f[0], f[1]);
    int normal = TPageZoomTable::Count - 1;
    for (int i = 2; i <= 6; ++i)
        if (f[size_t(i)] > 0.5) {
            normal = i;
            f[size_t(i)] = 1.0;
            break;
        }
    // 1.0 may stand below factors before it (a wide window): it moves to its
    // place in the order, so every step in zooms in.
    std::stable_sort(f.begin(), f.end());
    if (normal != TPageZoomTable::Count - 1 || f.back() == 1.0)
        normal = int(std::find(f.begin(), f.end(), 1.0) - f.begin());
    table.Factors = f;
    table.NormalIndex = normal;
    return true;
}

TPageScrollRange PageScrollRange(int viewLength, int stripLength)
{
    TPageScrollRange range;
    range.Max = std::max(0, stripLength);
    range.Page = std::max(1, viewLength);
    range.Large = std::max(1, viewLength);
    range.Small = std::max(1, viewLength / 10);
    return range;
}
