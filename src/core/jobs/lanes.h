#pragma once

#include <QCoroTask>

#include <functional>

namespace corvalo {

// Runs `lanes` turns at once, each made by `turn(lane)`, and ends when every one has
// ended: a job that takes several items at once ("ทำพร้อมกัน") ends only after the
// items in flight did, so a stop reaches each of their runs. When any turn was stopped
// (JobStopped), that is thrown once all have ended; other failures end their turn alone.
QCoro::Task<> runLanes(int lanes, std::function<QCoro::Task<>(int lane)> turn);

} // namespace corvalo
