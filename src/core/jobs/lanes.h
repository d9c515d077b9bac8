#pragma once

#include <QCoroTask>

#include <vector>

namespace corvalo {

// Awaits every one of `turns`, the lanes of a job that takes several items at once
// ("ทำพร้อมกัน"): the job ends only after the items in flight did, so a stop reaches each
// of their runs. When any turn was stopped (JobStopped), that is thrown once all have
// ended; other failures end their turn alone.
QCoro::Task<> awaitLanes(std::vector<QCoro::Task<>> turns);

// Starts `lanes` turns, each made by `turn(lane)`, and awaits them with awaitLanes().
// Not a coroutine itself, so that `turn` is only called here, never kept in a frame.
template<class Turn>
QCoro::Task<> runLanes(int lanes, const Turn &turn)
{
    std::vector<QCoro::Task<>> turns;
    for (int lane = 0; lane < lanes; ++lane)
        turns.push_back(turn(lane));
    return awaitLanes(std::move(turns));
}

} // namespace corvalo
