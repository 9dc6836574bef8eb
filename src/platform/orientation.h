#pragma once

#include <QCoroTask>
#include <vector>

namespace velkin {

enum class Orientation { PortraitUp, PortraitDown };

class OrientationService {
  public:
    virtual ~OrientationService() = default;
    // Completes once the platform has taken the request.
    virtual QCoro::Task<> allowOrientations(std::vector<Orientation> allowed) = 0;
};

} // namespace velkin
