// Whether windows together cover an area: the one rule of "covered" wherever the view works it out
// from windows' rectangles (sway's tree, an X11 compositor's stacking list). Qt-free.
// The union is checked on the grid of every rectangle's edges, so windows side by side cover as
// one would; what lies outside the area does not count.
#pragma once

#include <algorithm>
#include <vector>

namespace mtk::live {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

inline bool boxesCover(const Box& area, const std::vector<Box>& boxes) {
    if (area.width <= 0 || area.height <= 0) return false;
    const int right = area.x + area.width, bottom = area.y + area.height;
    std::vector<int> xs{area.x, right}, ys{area.y, bottom};
    for (const Box& b : boxes) {
        xs.push_back(std::clamp(b.x, area.x, right));
        xs.push_back(std::clamp(b.x + b.width, area.x, right));
        ys.push_back(std::clamp(b.y, area.y, bottom));
        ys.push_back(std::clamp(b.y + b.height, area.y, bottom));
    }
    for (std::vector<int>* edges : {&xs, &ys}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                return b.x <= xs[i] && b.x + b.width >= xs[i + 1] && b.y <= ys[j] && b.y + b.height >= ys[j + 1];
            });
            if (!inside) return false;
        }
    }
    return true;
}

}  // namespace mtk::live
