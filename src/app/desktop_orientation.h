#pragma once

#include "orientation.h"

namespace velkin {

// A desktop window has no orientation to lock: the request is taken at once. The window
// opens in a portrait shape instead.
class DesktopOrientationService : public OrientationService {
  public:
    QCoro::Task<> allowOrientations(std::vector<Orientation> allowed) override;
};

} // namespace velkin
