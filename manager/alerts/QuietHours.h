#pragma once
// The weekly quiet hours: on the ticked weekdays, from the start time to the end time, new
// alarms neither notify nor sound. An end before the start runs over midnight into the next
// morning, which still belongs to the day it started on.
#include "manager/log/LocalClock.h"
#include "manager/model/ManagerSettings.h"

namespace talvo::alerts {

bool IsQuietTime(const ManagerSettings& settings, const LocalTime& now);

} // namespace talvo::alerts
